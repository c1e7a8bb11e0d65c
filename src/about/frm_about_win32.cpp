/*
 * Passes the About window's load and button clicks to AboutForm.
 */
#include "frm_about_win32.h"

#include "about_layout.h"

// The base is built first, as m_form's view is made from it.
frmAboutWin32::frmAboutWin32(const AboutServices &services, HICON icon, HWND owner)
    : win32::FormWindow(layout::AboutDialogDesign(), owner, icon),
      m_form(AboutView::Of(*this, *this), services)
{
    m_form.Form_Load();
}

void frmAboutWin32::onClick(const layout::Control &button)
{
    m_form.Click(button.name);
}

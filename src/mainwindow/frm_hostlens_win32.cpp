/*
 * Passes the Win32 window's events on to MainForm, by design name or key code.
 */
#include "frm_hostlens_win32.h"

#include "main_window_layout.h"

// The view looks its controls up through this object, which works because the FormWindow base is
// constructed before the m_form member.
frmHostlensWin32::frmHostlensWin32(const MainFormServices &services, HICON icon)
    : win32::FormWindow(layout::MainWindowDesign(), nullptr, icon),
      m_form(MainWindowView::Of(*this, *this), services)
{
}

void frmHostlensWin32::Form_Load()
{
    m_form.Form_Load();
}

void frmHostlensWin32::onClick(const layout::Control &button)
{
    m_form.Click(button.name);
}

void frmHostlensWin32::onMenu(const layout::MenuItem &item)
{
    m_form.Menu(item.name);
}

void frmHostlensWin32::onTimer(const layout::Timer &timer)
{
    m_form.Timer(timer.name);
}

void frmHostlensWin32::onKeyPreview(int code)
{
    m_form.Form_KeyPress(code);
}

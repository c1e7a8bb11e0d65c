#include "frm_about_win32.h"

#include "about_layout.h"
#include "text_win32.h"

#include <cstring>

frmAboutWin32::frmAboutWin32(const AboutServices &services, HICON icon, HWND owner)
    : win32::FormWindow(layout::AboutDialogDesign(), owner, icon), m_lblTitle(control("lblTitle")),
      m_lblVersion(control("lblVersion")),
      m_form(AboutView{*this, m_lblTitle, m_lblVersion}, services)
{
    m_form.Form_Load();
}

void frmAboutWin32::setCaption(const std::string &text)
{
    if (hwnd())
        SetWindowTextW(hwnd(), win32text::wideFromUtf8(text).c_str());
}

void frmAboutWin32::Unload()
{
    close();
}

void frmAboutWin32::onClick(const layout::Control &button)
{
    if (std::strcmp(button.name, "cmdOK") == 0)
        m_form.cmdOK_Click();
    else if (std::strcmp(button.name, "cmdMail") == 0)
        m_form.cmdMail_Click();
    else if (std::strcmp(button.name, "cmdSysInfo") == 0)
        m_form.cmdSysInfo_Click();
}

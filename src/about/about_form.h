#pragma once

#include "about_services.h"

class TextControl;
class WindowControl;

// The About dialog's controls that its handlers touch, as the layout names them.
struct AboutView {
    WindowControl &frmAbout;
    TextControl &lblTitle;
    TextControl &lblVersion;
};

// The About dialog's behaviour, whatever toolkit draws it: the load handler and the three
// buttons. The window routes its events here and keeps nothing else.
class AboutForm
{
public:
    AboutForm(AboutView view, const AboutServices &services);

    void Form_Load();
    void cmdOK_Click();
    void cmdMail_Click();
    void cmdSysInfo_Click();

private:
    AboutView m_view;
    AboutServices m_services;
};

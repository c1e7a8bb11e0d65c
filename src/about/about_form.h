#pragma once

#include "about_services.h"
#include "background_work.h"

#include <string_view>

class FormControls;
class TextControl;
class WindowControl;

// The About dialog's controls that its handlers touch, as the layout names them.
struct AboutView {
    // The view of a window's controls, each the one the layout names.
    static AboutView Of(WindowControl &window, FormControls &controls);

    WindowControl &frmAbout;
    TextControl &lblTitle;
    TextControl &lblVersion;
};

// The About dialog's behaviour, whatever toolkit draws it: the load handler and the three
// buttons. The window routes its events here and keeps nothing else.
//
// The mail link's launch and the System Information tool's look-up and launch may wait for a
// filesystem that stopped answering; they run off the dialog's thread, which waits for them a
// short while, and the message a failure gives comes when they end (BackgroundWork). What ends
// after the dialog has gone shows nothing.
class AboutForm
{
public:
    AboutForm(AboutView view, const AboutServices &services);

    void Form_Load();
    void cmdOK_Click();
    void cmdMail_Click();
    void cmdSysInfo_Click();

    // A click on the button the layout names `button`; a name without a handler does nothing.
    void Click(std::string_view button);

    // A button's work whose outcome has not been shown yet.
    bool Waiting() const { return m_work.Waiting(); }

private:
    AboutView m_view;
    AboutServices m_services;
    BackgroundWork m_work; // last, so it goes first
};

#pragma once

#include "about_box.h"
#include "about_services.h"

#include <windows.h>

#include <memory>

class frmAboutWin32;

// The About dialog as Win32 windows: one at a time, made when none is open, released once it
// has been closed. Its owner is a hidden window of its own, never the main window, which may
// close while the dialog stays open; the owner only keeps the dialog out of the task bar. It is
// made with the first dialog.
class Win32AboutBox : public AboutBox
{
public:
    Win32AboutBox(const AboutServices &services, HICON icon);
    ~Win32AboutBox() override;
    Win32AboutBox(const Win32AboutBox &) = delete;
    Win32AboutBox &operator=(const Win32AboutBox &) = delete;

    void Show() override;

    // The dialog now open, or nullptr. Releases a dialog that has been closed, so the message
    // loop calls it between messages, never from inside the dialog's own handlers.
    frmAboutWin32 *dialog();

private:
    const AboutServices &m_services;
    HICON m_icon;
    HWND m_owner = nullptr;
    std::unique_ptr<frmAboutWin32> m_dialog;
};

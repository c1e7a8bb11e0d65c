#pragma once

#include "about_form.h"
#include "form_window_win32.h"

// The About dialog as a Win32 window built from its design (win32::FormWindow): a fixed dialog
// frame, its labels, the two drawn lines and three push buttons, routed to the dialog's form
// logic. The load handler runs when the window is made, before it is first shown.
class frmAboutWin32 : public win32::FormWindow
{
public:
    // `owner` only keeps the dialog out of the task bar: a hidden window of the program, never
    // the main window, which may close while the dialog stays.
    frmAboutWin32(const AboutServices &services, HICON icon, HWND owner);

    const AboutForm &form() const { return m_form; }

protected:
    void onClick(const layout::Control &button) override;

private:
    AboutForm m_form;
};

#pragma once

#include "form_window_win32.h"
#include "main_form.h"

// The main window as a Win32 window built from its design (win32::FormWindow): value fields as
// bordered static controls in the window colours, the drive letter in a disabled edit box, the
// two mode lists as drop-down combo boxes, group boxes, push buttons, the menu bar with its
// Ctrl+Q shortcut and Timer1. Its handlers are MainForm's: the window routes the timer, the
// typed characters, the buttons and the menu commands there and keeps nothing else.
class frmHostlensWin32 : public win32::FormWindow
{
public:
    frmHostlensWin32(const MainFormServices &services, HICON icon);

    // Runs the load handler; the program calls it before the first show, so a message box it
    // raises comes before the window.
    void Form_Load();

    MainForm &form() { return m_form; }

protected:
    void onClick(const layout::Control &button) override;
    void onMenu(const layout::MenuItem &item) override;
    void onTimer(const layout::Timer &timer) override;
    void onKeyPreview(int code) override;

private:
    MainForm m_form;
};

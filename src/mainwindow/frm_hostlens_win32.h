#pragma once

#include "form_controls_win32.h"
#include "form_window_win32.h"
#include "main_form.h"

#include <memory>

// The main window as a Win32 window built from its design: value fields as bordered static
// controls in the window colours, the drive letter in a disabled edit box, the two mode lists as
// drop-down combo boxes, group boxes, push buttons and the menu bar with its Ctrl+Q shortcut.
// Timer1 runs from creation, every 1000 ms. Its handlers are MainForm's: the window routes the
// timer, the typed characters, the buttons and the menu commands there and keeps nothing else.
class frmHostlensWin32 : public win32::FormWindow, private MainWindowControl
{
public:
    frmHostlensWin32(const MainFormServices &services, HICON icon);
    ~frmHostlensWin32() override;

    // Runs the load handler; the program calls it before the first show, so a message box it
    // raises comes before the window.
    void Form_Load();

    // Key preview: while it is on, a character typed in the window or any of its controls goes
    // to the key handler first; the caller then passes the message on unchanged.
    void previewKey(const MSG &message);

    MainForm &form() { return *m_form; }

    // One handle per control the form logic touches, named as the design names them.
    Win32Text lblWinnam, lblCompname, lblWindir, lblSysdir, lblVerie;
    Win32Text lblTotmem, lblFreemem, lblUsedmem, lblTotvirmem, lblFreevirmem, lblUsedvirmem;
    Win32Text lblDate, lblTime;
    Win32Text txtDrvlt, lblDrive, lblSN, lblFree, lblTot;
    Win32Combo Combo1, cmbStartres;
    Win32Button cmdChange, cmdUndo;

protected:
    void onClick(const layout::Control &button) override;
    void onMenu(const layout::MenuItem &item) override;
    void onTimer(UINT_PTR id) override;

private:
    void setCaption(const std::string &text) override;
    void setKeyPreview(bool on) override;
    void Unload() override;

    bool m_keyPreview = false;
    std::unique_ptr<MainForm> m_form;
};

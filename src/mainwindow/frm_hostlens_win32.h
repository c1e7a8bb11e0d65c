#pragma once

#include "form_controls.h"
#include "form_controls_win32.h"
#include "form_window_win32.h"

#include <functional>

// The main window as a Win32 window built from its design: value fields as bordered static
// controls in the window colours, the drive letter in a disabled edit box, the two mode lists as
// drop-down combo boxes, group boxes, push buttons and the menu bar with its Ctrl+Q shortcut.
// Its timer runs from creation, every 1000 ms. It routes the timer, the typed characters, the
// buttons and the menu commands to the window's form logic, and keeps nothing else.
class frmHostlensWin32 : public win32::FormWindow, public WindowControl
{
public:
    // `showAbout` shows the About dialog (one for the whole program).
    frmHostlensWin32(HICON icon, std::function<void()> showAbout);
    ~frmHostlensWin32() override;

    // The load handler; runs before the window is first shown.
    void Form_Load();

    // Key preview: a character typed in the window or any of its controls goes to the key
    // handler first; the caller then passes the message on unchanged.
    void previewKey(const MSG &message);

    void setCaption(const std::string &text) override;
    void Unload() override;

protected:
    void onClick(const layout::Control &button) override;
    void onMenu(const layout::MenuItem &item) override;
    void onTimer(UINT_PTR id) override;

private:
    std::function<void()> m_showAbout;
    bool m_keyPreview = false;

public:
    // One handle per control the form logic touches, named as the design names them.
    Win32Text lblWinnam, lblCompname, lblWindir, lblSysdir, lblVerie;
    Win32Text lblTotmem, lblFreemem, lblUsedmem, lblTotvirmem, lblFreevirmem, lblUsedvirmem;
    Win32Text lblDate, lblTime;
    Win32Text txtDrvlt, lblDrive, lblSN, lblFree, lblTot;
    Win32Combo Combo1, cmbStartres;
};

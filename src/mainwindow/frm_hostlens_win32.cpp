#include "frm_hostlens_win32.h"

#include "main_window_layout.h"
#include "text_win32.h"

#include <cstring>

namespace
{

constexpr UINT_PTR Timer1 = 1;
constexpr UINT Timer1IntervalMs = 1000;

bool Is(const char *name, const char *wanted)
{
    return std::strcmp(name, wanted) == 0;
}

} // namespace

frmHostlensWin32::frmHostlensWin32(const MainFormServices &services, HICON icon)
    : win32::FormWindow(layout::MainWindowDesign(), nullptr, icon), lblWinnam(control("lblWinnam")),
      lblCompname(control("lblCompname")), lblWindir(control("lblWindir")),
      lblSysdir(control("lblSysdir")), lblVerie(control("lblVerie")),
      lblTotmem(control("lblTotmem")), lblFreemem(control("lblFreemem")),
      lblUsedmem(control("lblUsedmem")), lblTotvirmem(control("lblTotvirmem")),
      lblFreevirmem(control("lblFreevirmem")), lblUsedvirmem(control("lblUsedvirmem")),
      lblDate(control("lblDate")), lblTime(control("lblTime")), txtDrvlt(control("txtDrvlt")),
      lblDrive(control("lblDrive")), lblSN(control("lblSN")), lblFree(control("lblFree")),
      lblTot(control("lblTot")), Combo1(control("Combo1")), cmbStartres(control("cmbStartres")),
      cmdChange(control("cmdChange")), cmdUndo(control("cmdUndo"))
{
    m_form = std::make_unique<MainForm>(
        MainWindowView{*this,         lblWinnam,     lblCompname, lblWindir,  lblSysdir,
                       lblVerie,      lblTotmem,     lblFreemem,  lblUsedmem, lblTotvirmem,
                       lblFreevirmem, lblUsedvirmem, lblDate,     lblTime,    txtDrvlt,
                       lblDrive,      lblSN,         lblFree,     lblTot,     Combo1,
                       cmbStartres,   cmdChange,     cmdUndo},
        services);
    // The timer runs from the window's creation, before the load handler has run.
    if (hwnd())
        SetTimer(hwnd(), Timer1, Timer1IntervalMs, nullptr);
}

frmHostlensWin32::~frmHostlensWin32()
{
    // Nothing reaches the form while the window goes.
    if (hwnd())
        KillTimer(hwnd(), Timer1);
    m_keyPreview = false;
}

void frmHostlensWin32::Form_Load()
{
    m_form->Form_Load();
}

void frmHostlensWin32::previewKey(const MSG &message)
{
    if (!m_keyPreview || message.message != WM_CHAR || !owns(message))
        return;
    // The message loop reads with the A calls, so the code is one of the ANSI code page.
    m_form->Form_KeyPress(static_cast<unsigned char>(message.wParam));
}

void frmHostlensWin32::setCaption(const std::string &text)
{
    if (hwnd())
        SetWindowTextW(hwnd(), win32text::wideFromUtf8(text).c_str());
}

void frmHostlensWin32::setKeyPreview(bool on)
{
    m_keyPreview = on;
}

void frmHostlensWin32::Unload()
{
    close(); // destroying the window also ends its timer
}

void frmHostlensWin32::onClick(const layout::Control &button)
{
    if (Is(button.name, "cmdChange"))
        m_form->cmdChange_Click();
    else if (Is(button.name, "cmdUndo"))
        m_form->cmdUndo_Click();
    else if (Is(button.name, "cmdWindowsUpdate"))
        m_form->cmdWindowsUpdate_Click();
}

void frmHostlensWin32::onMenu(const layout::MenuItem &item)
{
    if (Is(item.name, "Exit"))
        m_form->Exit_Click();
    else if (Is(item.name, "About"))
        m_form->About_Click();
}

void frmHostlensWin32::onTimer(UINT_PTR id)
{
    if (id == Timer1)
        m_form->Timer1_Timer();
}

#include "frm_hostlens_win32.h"

#include "main_window_layout.h"

#include <cstdint>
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

frmHostlensWin32::frmHostlensWin32(HICON icon, std::function<void()> showAbout)
    : win32::FormWindow(layout::MainWindowDesign(), nullptr, icon),
      m_showAbout(std::move(showAbout)), lblWinnam(control("lblWinnam")),
      lblCompname(control("lblCompname")), lblWindir(control("lblWindir")),
      lblSysdir(control("lblSysdir")), lblVerie(control("lblVerie")),
      lblTotmem(control("lblTotmem")), lblFreemem(control("lblFreemem")),
      lblUsedmem(control("lblUsedmem")), lblTotvirmem(control("lblTotvirmem")),
      lblFreevirmem(control("lblFreevirmem")), lblUsedvirmem(control("lblUsedvirmem")),
      lblDate(control("lblDate")), lblTime(control("lblTime")), txtDrvlt(control("txtDrvlt")),
      lblDrive(control("lblDrive")), lblSN(control("lblSN")), lblFree(control("lblFree")),
      lblTot(control("lblTot")), Combo1(control("Combo1")), cmbStartres(control("cmbStartres"))
{
    if (hwnd())
        SetTimer(hwnd(), Timer1, Timer1IntervalMs, nullptr);
}

frmHostlensWin32::~frmHostlensWin32() = default;

void frmHostlensWin32::Form_Load()
{
    m_keyPreview = true;
}

void frmHostlensWin32::previewKey(const MSG &message)
{
    if (!m_keyPreview || message.message != WM_CHAR || !owns(message))
        return;
    // The message loop reads with the A calls, so the code is the ANSI code page's.
    const auto KeyAscii = static_cast<int16_t>(static_cast<unsigned char>(message.wParam));
    (void)KeyAscii;
}

void frmHostlensWin32::setCaption(const std::string &text)
{
    if (hwnd())
        SetWindowTextW(hwnd(), win32::Widen(text).c_str());
}

void frmHostlensWin32::Unload()
{
    close(); // destroying the window also ends its timer
}

void frmHostlensWin32::onClick(const layout::Control &button)
{
    (void)button;
}

void frmHostlensWin32::onMenu(const layout::MenuItem &item)
{
    if (Is(item.name, "Exit"))
        Unload();
    else if (Is(item.name, "About") && m_showAbout)
        m_showAbout();
}

void frmHostlensWin32::onTimer(UINT_PTR id)
{
    (void)id;
}

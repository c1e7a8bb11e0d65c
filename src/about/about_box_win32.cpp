#include "about_box_win32.h"

#include "frm_about_win32.h"

Win32AboutBox::Win32AboutBox(const AboutServices &services, HICON icon)
    : m_services(services), m_icon(icon)
{
}

Win32AboutBox::~Win32AboutBox()
{
    m_dialog.reset();
    if (m_owner)
        DestroyWindow(m_owner);
}

void Win32AboutBox::Show()
{
    if (m_dialog && m_dialog->hwnd()) {
        m_dialog->bringForward();
        return;
    }
    // The owner is made with the first dialog: each window costs the program's start a round
    // trip to the display under Wine.
    if (!m_owner)
        m_owner = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    m_dialog = std::make_unique<frmAboutWin32>(m_services, m_icon, m_owner);
    m_dialog->showCentred();
}

frmAboutWin32 *Win32AboutBox::dialog()
{
    if (m_dialog && !m_dialog->hwnd())
        m_dialog.reset();
    return m_dialog.get();
}

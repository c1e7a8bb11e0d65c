#include "form_controls_win32.h"

#include "text_win32.h"

#include <commctrl.h>
#include <initguid.h> // the annotation service's ids, defined here
#include <oleacc.h>
#include <ole2.h>

#include <string>

namespace
{

// Gives `control` the tooltip `text` (none when empty), making its tooltip window `tip` on the
// first text.
void SetToolTip(HWND control, HWND &tip, const std::string &text)
{
    if (!IsWindow(control))
        return;
    HWND parent = GetParent(control);
    if (!tip) {
        if (text.empty())
            return;
        tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, parent,
                              nullptr, GetModuleHandleW(nullptr), nullptr);
        if (!tip)
            return;
        TTTOOLINFOW tool{};
        tool.cbSize = TTTOOLINFOW_V1_SIZE;
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = parent;
        tool.uId = reinterpret_cast<UINT_PTR>(control);
        tool.lpszText = const_cast<wchar_t *>(L"");
        SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    std::wstring wide = win32text::wideFromUtf8(text);
    TTTOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V1_SIZE;
    tool.hwnd = parent;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = wide.data();
    SendMessageW(tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    SendMessageW(tip, TTM_ACTIVATE, !text.empty(), 0);
}

std::wstring WindowText(HWND hwnd)
{
    const int n = GetWindowTextLengthW(hwnd);
    std::wstring text(static_cast<size_t>(n > 0 ? n : 0) + 1, L'\0');
    const int got = GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<size_t>(got > 0 ? got : 0));
    return text;
}

} // namespace

Win32Text::Win32Text(HWND control) : m_control(control) {}

Win32Text::~Win32Text()
{
    if (m_tip && IsWindow(m_tip))
        DestroyWindow(m_tip);
}

std::string Win32Text::text() const
{
    return IsWindow(m_control) ? win32text::utf8FromWide(WindowText(m_control)) : std::string();
}

void Win32Text::setText(const std::string &text)
{
    if (IsWindow(m_control))
        SetWindowTextW(m_control, win32text::wideFromUtf8(text).c_str());
}

void Win32Text::setToolTip(const std::string &text)
{
    SetToolTip(m_control, m_tip, text);
}

Win32Button::Win32Button(HWND button) : m_button(button) {}

Win32Button::~Win32Button()
{
    if (m_tip && IsWindow(m_tip))
        DestroyWindow(m_tip);
}

void Win32Button::setToolTip(const std::string &text)
{
    SetToolTip(m_button, m_tip, text);
}

void Win32Button::setAccessibleDescription(const std::string &text)
{
    if (!IsWindow(m_button))
        return;
    // COM may not be set up on this thread yet; each successful initialisation is paired.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IAccPropServices *services = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IAccPropServices, reinterpret_cast<void **>(&services)))) {
        const std::wstring wide = win32text::wideFromUtf8(text);
        services->SetHwndPropStr(m_button, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                                 PROPID_ACC_DESCRIPTION, wide.c_str());
        services->Release();
    }
    if (SUCCEEDED(com))
        CoUninitialize();
}

Win32Combo::Win32Combo(HWND combo) : m_combo(combo) {}

void Win32Combo::Clear()
{
    if (!IsWindow(m_combo))
        return;
    SendMessageW(m_combo, CB_RESETCONTENT, 0, 0);
    SetWindowTextW(m_combo, L"");
}

void Win32Combo::AddItem(const std::string &text)
{
    if (IsWindow(m_combo))
        SendMessageW(m_combo, CB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(win32text::wideFromUtf8(text).c_str()));
}

// A combo box's items have no tooltips of their own.
void Win32Combo::setItemDetail(int32_t, const std::string &) {}

void Win32Combo::SetListIndex(int32_t index)
{
    if (!IsWindow(m_combo))
        return;
    const LRESULT count = SendMessageW(m_combo, CB_GETCOUNT, 0, 0);
    // -1 removes the selection and empties the field; so does an index the list does not hold.
    const WPARAM item =
        index >= 0 && index < count ? static_cast<WPARAM>(index) : static_cast<WPARAM>(-1);
    SendMessageW(m_combo, CB_SETCURSEL, item, 0);
}

int32_t Win32Combo::listIndex() const
{
    if (!IsWindow(m_combo))
        return -1;
    const LRESULT selected = SendMessageW(m_combo, CB_GETCURSEL, 0, 0);
    if (selected == CB_ERR)
        return -1;
    // The list keeps its selection while the user edits the field; an edited field selects
    // nothing.
    const LRESULT length = SendMessageW(m_combo, CB_GETLBTEXTLEN, selected, 0);
    if (length == CB_ERR)
        return -1;
    std::wstring item(static_cast<size_t>(length) + 1, L'\0');
    SendMessageW(m_combo, CB_GETLBTEXT, selected, reinterpret_cast<LPARAM>(item.data()));
    item.resize(static_cast<size_t>(length));
    return WindowText(m_combo) == item ? static_cast<int32_t>(selected) : -1;
}

#include "form_controls_win32.h"

#include "form_window_win32.h"
#include "text_win32.h"

#include <commctrl.h>
#include <initguid.h> // the annotation service's ids, defined here
#include <oleacc.h>
#include <ole2.h>

namespace
{

// Gives `control` the tooltip `text` as a tool of its form window's one tooltip control, added
// with the first text; `hasTool` and `shown` are the control's record of what it has.
void SetToolTip(HWND control, bool &hasTool, std::wstring &shown, const std::string &text)
{
    if (!IsWindow(control))
        return;
    std::wstring wide = win32text::wideFromUtf8(text);
    if (hasTool ? wide == shown : wide.empty())
        return;
    HWND tips = win32::FormWindow::ToolTipsFor(control);
    if (!tips)
        return;
    TTTOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V1_SIZE;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = GetParent(control);
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    // An empty text shows no tip for this control, and leaves the form's other tools as they are.
    tool.lpszText = wide.data();
    if (!hasTool)
        hasTool = SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)) != FALSE;
    else
        SendMessageW(tips, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    if (hasTool)
        shown = std::move(wide);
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

std::string Win32Text::text() const
{
    return IsWindow(m_control) ? win32text::utf8FromWide(WindowText(m_control)) : std::string();
}

void Win32Text::setText(const std::string &text)
{
    if (!IsWindow(m_control))
        return;
    const std::wstring wide = win32text::wideFromUtf8(text);
    if (WindowText(m_control) != wide)
        SetWindowTextW(m_control, wide.c_str());
}

void Win32Text::setToolTip(const std::string &text)
{
    SetToolTip(m_control, m_hasTool, m_toolTip, text);
}

Win32Button::Win32Button(HWND button) : m_button(button) {}

void Win32Button::setToolTip(const std::string &text)
{
    SetToolTip(m_button, m_hasTool, m_toolTip, text);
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

#include "form_window_win32.h"

#include "form_controls_win32.h"
#include "text_win32.h"
#include "window_placement.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>

namespace win32
{
namespace
{

constexpr const wchar_t *ClassName = L"HostlensForm";
// The static class's window procedure, for a label drawn by a window that has gone already.
WNDPROC StaticClassProc = nullptr;
constexpr int ControlIdBase = 100; // above IDOK and IDCANCEL, which only Enter and Escape send
constexpr int MenuIdBase = 1000;
// The drop-down part of a combo box: a few entries visible before it scrolls.
constexpr int ComboListRows = 12;

bool IsValueField(const layout::Control &row)
{
    return row.kind == layout::Kind::Label && row.look == layout::Look::ValueField;
}

DWORD AlignStyle(layout::Align align)
{
    switch (align) {
    case layout::Align::Right:
        return SS_RIGHT;
    case layout::Align::Centre:
        return SS_CENTER;
    case layout::Align::Left:
        break;
    }
    return SS_LEFT;
}

DWORD EditAlignStyle(layout::Align align)
{
    switch (align) {
    case layout::Align::Right:
        return ES_RIGHT;
    case layout::Align::Centre:
        return ES_CENTER;
    case layout::Align::Left:
        break;
    }
    return ES_LEFT;
}

HFONT MakeFont(const wchar_t *family, int pixels)
{
    LOGFONTW font{};
    font.lfHeight = -pixels;
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = DEFAULT_QUALITY;
    font.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    lstrcpynW(font.lfFaceName, family, LF_FACESIZE);
    return CreateFontIndirectW(&font);
}

// The room a value field keeps between its border and its text, on the side the text is aligned
// to, in the font selected into `dc`: half the width of an "x", as Qt's framed labels keep.
int FieldMargin(HDC dc)
{
    SIZE x{};
    GetTextExtentPoint32W(dc, L"x", 1, &x);
    return x.cx / 2;
}

// Texts measured in the font selected into a device context, as the static, edit and button
// classes draw them.
class GdiTextMeasure : public layout::TextMeasure
{
public:
    explicit GdiTextMeasure(HDC dc) : m_dc(dc)
    {
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        m_lineHeight = metrics.tmHeight;
    }

    int lineWidth(std::string_view text) const override
    {
        return extent(text, DT_SINGLELINE, 0).right;
    }
    int lineHeight() const override { return m_lineHeight; }
    layout::Size wrapped(std::string_view text, int widthPx) const override
    {
        const RECT r = extent(text, DT_WORDBREAK, widthPx);
        return {r.right, r.bottom};
    }
    int fieldMargin() const override { return FieldMargin(m_dc); }

private:
    RECT extent(std::string_view text, UINT format, int widthPx) const
    {
        const std::wstring wide = win32text::wideFromUtf8(text);
        RECT r{0, 0, widthPx, 0};
        DrawTextW(m_dc, wide.c_str(), static_cast<int>(wide.size()), &r,
                  DT_CALCRECT | DT_NOPREFIX | format);
        return r;
    }

    HDC m_dc;
    int m_lineHeight = 0;
};

// The window's font: the largest of the sizes and families below in which every design text
// fits its control. The designs were laid out for MS Sans Serif at 8 point (11 pixels at 96
// dpi), which is where the search starts; a wider stand-in for it steps down.
HFONT DesignFont(const layout::Form &form, double scale)
{
    HDC dc = GetDC(nullptr);
    for (const int size96 : {11, 10, 9}) { // pixels at 96 dpi
        for (const wchar_t *family : {L"MS Sans Serif", L"Tahoma"}) {
            const int pixels = static_cast<int>(size96 * scale + 0.5);
            HFONT font = MakeFont(family, pixels);
            HGDIOBJ old = SelectObject(dc, font);
            const bool fits = layout::TextsFit(form, scale, GdiTextMeasure(dc));
            SelectObject(dc, old);
            if (fits) {
                ReleaseDC(nullptr, dc);
                return font;
            }
            DeleteObject(font);
        }
    }
    ReleaseDC(nullptr, dc);
    return MakeFont(L"MS Sans Serif", static_cast<int>(9 * scale + 0.5));
}

void RegisterFormClass(WNDPROC procedure)
{
    static bool registered = false;
    if (registered)
        return;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = procedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = ClassName;
    registered = RegisterClassExW(&wc) != 0;
}

// The text a menu item shows: its caption and, after a tab, its shortcut.
std::wstring MenuText(const layout::MenuItem &item)
{
    std::wstring text = win32text::wideFromUtf8(item.caption);
    if (item.shortcut.key != 0) {
        text += L'\t';
        if (item.shortcut.ctrl)
            text += L"Ctrl+";
        text += static_cast<wchar_t>(item.shortcut.key);
    }
    return text;
}

} // namespace

double ScreenScale()
{
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
    if (screen)
        ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi / 96.0 : 1.0;
}

FormWindow::FormWindow(const layout::Form &design, HWND owner, HICON icon)
    : m_design(design), m_scale(ScreenScale()), m_font(DesignFont(design, m_scale))
{
    RegisterFormClass(&FormWindow::WindowProc);
    const bool sizable = design.border == layout::Border::Sizable;
    const DWORD style = sizable ? WS_OVERLAPPEDWINDOW : (WS_CAPTION | WS_SYSMENU);
    const DWORD exStyle = sizable ? WS_EX_APPWINDOW : WS_EX_DLGMODALFRAME;
    buildMenu();

    RECT frame{0, 0, layout::Pixels(design.clientWidthTwips, m_scale),
               layout::Pixels(design.clientHeightTwips, m_scale)};
    const LONG clientWidth = frame.right;
    const LONG clientHeight = frame.bottom;
    AdjustWindowRectEx(&frame, style, m_menu != nullptr, exStyle);
    // WM_NCCREATE stores this object in the window and sets m_hwnd.
    CreateWindowExW(exStyle, ClassName, win32text::wideFromUtf8(design.caption).c_str(), style,
                    CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left,
                    frame.bottom - frame.top, owner, m_menu, GetModuleHandleW(nullptr), this);
    if (!m_hwnd)
        return;
    if (icon) {
        SendMessageA(m_hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
        SendMessageA(m_hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    }
    // A menu bar that wraps, or a frame wider than the rule above, would steal client area: the
    // client area is what the design fixes, so the frame grows by what is missing.
    RECT client{};
    GetClientRect(m_hwnd, &client);
    if (client.right != clientWidth || client.bottom != clientHeight) {
        RECT window{};
        GetWindowRect(m_hwnd, &window);
        SetWindowPos(m_hwnd, nullptr, 0, 0, window.right - window.left + clientWidth - client.right,
                     window.bottom - window.top + clientHeight - client.bottom,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    buildControls();
    drawLabelsOnOneBaseline();
    startTimers(); // from the window's creation, before the load handler has run
}

FormWindow::~FormWindow()
{
    // Nothing reaches the form while the window goes.
    m_keyPreview = false;
    if (m_hwnd) {
        for (size_t i = 0; i < m_design.timers.size(); ++i)
            KillTimer(m_hwnd, i + 1);
        SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, 0);
        DestroyWindow(m_hwnd);
    }
    if (m_accelerators)
        DestroyAcceleratorTable(m_accelerators);
    if (m_font)
        DeleteObject(m_font);
}

void FormWindow::buildMenu()
{
    if (m_design.menu.empty())
        return;
    m_menu = CreateMenu();
    std::vector<ACCEL> keys;
    // A command's id is its place in m_menuItems; its shortcut goes in the accelerator table.
    auto addCommand = [&](HMENU into, const layout::MenuItem &item) {
        const int id = MenuIdBase + static_cast<int>(m_menuItems.size());
        m_menuItems.push_back(&item);
        AppendMenuW(into, MF_STRING, id, MenuText(item).c_str());
        if (item.shortcut.key != 0)
            keys.push_back({static_cast<BYTE>(FVIRTKEY | (item.shortcut.ctrl ? FCONTROL : 0)),
                            static_cast<WORD>(item.shortcut.key), static_cast<WORD>(id)});
    };
    for (const layout::MenuItem &item : m_design.menu) {
        if (item.parent != nullptr)
            continue;
        if (!item.dropDown) {
            addCommand(m_menu, item);
            continue;
        }
        HMENU dropDown = CreatePopupMenu();
        for (const layout::MenuItem &sub : m_design.menu)
            if (sub.parent != nullptr && std::strcmp(sub.parent, item.name) == 0)
                addCommand(dropDown, sub);
        AppendMenuW(m_menu, MF_POPUP, reinterpret_cast<UINT_PTR>(dropDown),
                    win32text::wideFromUtf8(item.caption).c_str());
    }
    if (!keys.empty())
        m_accelerators = CreateAcceleratorTableW(keys.data(), static_cast<int>(keys.size()));
}

RECT FormWindow::clientRect(const layout::Control &row) const
{
    layout::Rect twips = row.twips;
    if (row.parent != nullptr) {
        if (const layout::Control *frame = layout::FindControl(m_design, row.parent)) {
            twips.left += frame->twips.left;
            twips.top += frame->twips.top;
        }
    }
    const layout::Rect px = layout::PixelRect(twips, m_scale, m_scale);
    return {px.left, px.top, px.left + px.width, px.top + px.height};
}

void FormWindow::buildControls()
{
    // Creation order is the dialog manager's tab order: the rows in the order of their tab
    // indices, then the ones outside the tab order as the design lists them.
    std::vector<const layout::Control *> rows = layout::TabOrder(m_design);
    for (const layout::Control &row : m_design.controls)
        if (row.tabIndex < 0 && row.kind != layout::Kind::Line)
            rows.push_back(&row);

    HINSTANCE instance = GetModuleHandleW(nullptr);
    for (const layout::Control *row : rows) {
        const RECT r = clientRect(*row);
        int height = r.bottom - r.top;
        const wchar_t *cls = L"STATIC";
        DWORD style = WS_CHILD | WS_VISIBLE;
        DWORD exStyle = 0;
        switch (row->kind) {
        case layout::Kind::Label:
            style |= AlignStyle(row->align) | SS_NOPREFIX;
            if (IsValueField(*row))
                // One line of text, centred top to bottom; SS_NOTIFY lets a tooltip see the mouse.
                style |= WS_BORDER | SS_CENTERIMAGE | SS_NOTIFY;
            break;
        case layout::Kind::TextBox:
            cls = L"EDIT";
            style |= EditAlignStyle(row->align) | ES_AUTOHSCROLL | WS_TABSTOP;
            exStyle = WS_EX_CLIENTEDGE;
            if (row->readOnly)
                style |= ES_READONLY;
            break;
        case layout::Kind::ComboBox:
            cls = L"COMBOBOX";
            style |= CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP;
            height = height * (ComboListRows + 1); // the window's height includes its list
            break;
        case layout::Kind::Button:
            cls = L"BUTTON";
            style |= (layout::IsDefault(row->role) ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_TABSTOP;
            break;
        case layout::Kind::Frame:
            cls = L"BUTTON";
            style |= BS_GROUPBOX;
            break;
        case layout::Kind::Line:
            continue;
        }
        if (!row->enabled)
            style |= WS_DISABLED;
        const int id = ControlIdBase + static_cast<int>(row - m_design.controls.data());
        HWND hwnd =
            CreateWindowExW(exStyle, cls, win32text::wideFromUtf8(row->text).c_str(), style, r.left,
                            r.top, r.right - r.left, height, m_hwnd,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
        if (!hwnd)
            continue;
        if (m_font)
            SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
        if (row->kind == layout::Kind::ComboBox) {
            // The selection field keeps the design's height; the rest is the drop-down list.
            // How the field's height follows the item height it is given (and what the item
            // height then reads back) differs between systems, so it is corrected until it fits.
            const LONG wanted = r.bottom - r.top;
            LRESULT item = SendMessageW(hwnd, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
            for (int attempt = 0; attempt < 4 && item > 0; ++attempt) {
                RECT field{};
                GetWindowRect(hwnd, &field);
                const LONG error = (field.bottom - field.top) - wanted;
                if (error == 0 || item - error <= 0)
                    break;
                item -= error;
                SendMessageW(hwnd, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), item);
            }
            COMBOBOXINFO info{};
            info.cbSize = sizeof info;
            if (row->readOnly && GetComboBoxInfo(hwnd, &info) && info.hwndItem)
                SendMessageW(info.hwndItem, EM_SETREADONLY, TRUE, 0);
        }
        m_controls.push_back({row, hwnd, id});
    }
}

HWND FormWindow::control(const char *name, int index) const
{
    for (const Built &b : m_controls)
        if (b.row->index == index && std::strcmp(b.row->name, name) == 0)
            return b.hwnd;
    return nullptr;
}

const FormWindow::Built *FormWindow::builtOf(const layout::Control &row) const
{
    for (const Built &b : m_controls)
        if (b.row == &row)
            return &b;
    return nullptr;
}

const FormWindow::Built *FormWindow::builtOf(HWND control) const
{
    for (const Built &b : m_controls)
        if (b.hwnd == control)
            return &b;
    return nullptr;
}

void FormWindow::drawLabelsOnOneBaseline()
{
    HDC dc = GetDC(m_hwnd);
    HGDIOBJ old = SelectObject(dc, m_font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    m_lineHeight = metrics.tmHeight;
    m_fieldMargin = FieldMargin(dc);
    SelectObject(dc, old);
    ReleaseDC(m_hwnd, dc);

    for (Built &label : m_controls) {
        const layout::Control &row = *label.row;
        if (row.kind != layout::Kind::Label)
            continue;
        if (!IsValueField(row)) {
            // A caption of a value field takes the field's baseline; any other label is drawn
            // by its class.
            const layout::Control *buddy =
                row.buddy ? layout::FindControl(m_design, row.buddy) : nullptr;
            const Built *field = buddy && IsValueField(*buddy) ? builtOf(*buddy) : nullptr;
            if (!field)
                continue;
            label.baselineOf = field->hwnd;
        }
        // The label's procedure is replaced, not chained through the common controls' subclass
        // calls, which keep their data in a window property: under Wine every message would
        // cost a round trip to its server to read it.
        label.classProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
            label.hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FormWindow::LabelProc)));
        if (!StaticClassProc)
            StaticClassProc = label.classProc;
    }
}

int FormWindow::fieldTextTop(HWND field) const
{
    RECT client{};
    GetClientRect(field, &client);
    return (client.bottom - m_lineHeight) / 2;
}

void FormWindow::paintLabel(const Built &label, HDC dc)
{
    RECT client{};
    GetClientRect(label.hwnd, &client);
    // The colours and background the window gives the control, as the static class asks for
    // them.
    auto brush = reinterpret_cast<HBRUSH>(SendMessageW(
        m_hwnd, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(label.hwnd)));
    FillRect(dc, &client, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
    if (!IsWindowEnabled(label.hwnd))
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ old = SelectObject(dc, m_font);

    RECT text = client;
    UINT format = DT_SINGLELINE | DT_NOPREFIX;
    switch (label.row->align) {
    case layout::Align::Left:
        format |= DT_LEFT;
        break;
    case layout::Align::Right:
        format |= DT_RIGHT;
        break;
    case layout::Align::Centre:
        format |= DT_CENTER;
        break;
    }
    if (label.baselineOf) {
        // The field's text top in the field, moved into this caption's client area.
        POINT fieldTop{0, fieldTextTop(label.baselineOf)};
        MapWindowPoints(label.baselineOf, label.hwnd, &fieldTop, 1);
        text.top = fieldTop.y;
    } else {
        text.top = fieldTextTop(label.hwnd);
        if (label.row->align == layout::Align::Left)
            text.left += m_fieldMargin;
        else if (label.row->align == layout::Align::Right)
            text.right -= m_fieldMargin;
        // A cut figure must not pass for a whole one.
        format |= DT_END_ELLIPSIS;
    }
    text.bottom = text.top + m_lineHeight;
    const std::wstring shown = [&] {
        std::wstring t(static_cast<size_t>(GetWindowTextLengthW(label.hwnd)) + 1, L'\0');
        t.resize(static_cast<size_t>(GetWindowTextW(label.hwnd, t.data(), static_cast<int>(t.size()))));
        return t;
    }();
    DrawTextW(dc, shown.c_str(), static_cast<int>(shown.size()), &text, format);
    SelectObject(dc, old);
}

LRESULT CALLBACK FormWindow::LabelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The form window is the label's parent; a label outlives it for a moment at most, while
    // the window is destroyed.
    auto *self = reinterpret_cast<FormWindow *>(GetWindowLongPtrW(GetParent(hwnd), GWLP_USERDATA));
    const Built *label = self ? self->builtOf(hwnd) : nullptr;
    if (!label)
        return CallWindowProcW(StaticClassProc, hwnd, message, wParam, lParam);
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        self->paintLabel(*label, dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_PRINTCLIENT:
        self->paintLabel(*label, reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_ERASEBKGND:
        return TRUE; // the painting fills the background
    case WM_SETTEXT: {
        // Stored as any window stores its text, and drawn at once, as the static class draws a
        // new text (its own way).
        const LRESULT set = DefWindowProcW(hwnd, message, wParam, lParam);
        if (IsWindowVisible(hwnd)) {
            HDC dc = GetDC(hwnd);
            self->paintLabel(*label, dc);
            ReleaseDC(hwnd, dc);
        }
        return set;
    }
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, FALSE);
        break;
    default:
        break;
    }
    return CallWindowProcW(label->classProc, hwnd, message, wParam, lParam);
}

const layout::Control *FormWindow::rowOf(HWND control) const
{
    for (const Built &b : m_controls)
        if (b.hwnd == control)
            return b.row;
    return nullptr;
}

const layout::Control *FormWindow::roleButton(layout::Role role) const
{
    for (const Built &b : m_controls) {
        if (b.row->kind != layout::Kind::Button)
            continue;
        if ((role == layout::Role::Default && layout::IsDefault(b.row->role)) ||
            (role == layout::Role::Cancel && layout::IsCancel(b.row->role)))
            return b.row;
    }
    return nullptr;
}

HWND FormWindow::firstTabStop() const
{
    for (const Built &b : m_controls) // built in tab order
        if (b.row->tabIndex >= 0 && IsWindowEnabled(b.hwnd) &&
            (GetWindowLongW(b.hwnd, GWL_STYLE) & WS_TABSTOP))
            return b.hwnd;
    return nullptr;
}

void FormWindow::showCentred()
{
    if (!m_hwnd)
        return;
    RECT work{};
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0))
        work = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    RECT window{};
    GetWindowRect(m_hwnd, &window);
    // Kept inside the work area, so a window larger than it still shows its caption and menu.
    const layout::Point at = layout::CentredPosition(
        {work.left, work.top, work.right - work.left, work.bottom - work.top},
        window.right - window.left, window.bottom - window.top);
    SetWindowPos(m_hwnd, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(m_hwnd, SW_SHOW);
    bringForward();
    if (HWND first = firstTabStop())
        SetFocus(first);
}

void FormWindow::bringForward()
{
    if (!m_hwnd)
        return;
    if (IsIconic(m_hwnd))
        ShowWindow(m_hwnd, SW_RESTORE);
    SetForegroundWindow(m_hwnd);
    SetActiveWindow(m_hwnd);
}

HWND FormWindow::ToolTipsFor(HWND control)
{
    HWND window = GetParent(control);
    wchar_t cls[32] = {};
    if (!window || !GetClassNameW(window, cls, 32) || lstrcmpW(cls, ClassName) != 0)
        return nullptr;
    auto *self = reinterpret_cast<FormWindow *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self)
        return nullptr;
    if (!self->m_toolTips || !IsWindow(self->m_toolTips))
        // Owned by the window, so it goes when the window goes.
        self->m_toolTips = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                           WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                                           CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr,
                                           GetModuleHandleW(nullptr), nullptr);
    return self->m_toolTips;
}

void FormWindow::close()
{
    if (m_hwnd)
        DestroyWindow(m_hwnd); // also ends its timers
}

void FormWindow::setCaption(const std::string &text)
{
    if (m_hwnd)
        SetWindowTextW(m_hwnd, win32text::wideFromUtf8(text).c_str());
}

void FormWindow::setKeyPreview(bool on)
{
    m_keyPreview = on;
}

void FormWindow::Unload()
{
    close();
}

void FormWindow::startTimers()
{
    // A timer's id is its place in the design, from 1.
    if (m_hwnd)
        for (size_t i = 0; i < m_design.timers.size(); ++i)
            SetTimer(m_hwnd, i + 1, static_cast<UINT>(m_design.timers[i].intervalMs), nullptr);
}

TextControl &FormWindow::text(const char *name)
{
    return m_texts.get(name, [&] { return std::make_unique<Win32Text>(control(name)); });
}

ComboControl &FormWindow::combo(const char *name)
{
    return m_combos.get(name, [&] { return std::make_unique<Win32Combo>(control(name)); });
}

ButtonControl &FormWindow::button(const char *name)
{
    return m_buttons.get(name, [&] { return std::make_unique<Win32Button>(control(name)); });
}

bool FormWindow::owns(const MSG &message) const
{
    return m_hwnd && (message.hwnd == m_hwnd || IsChild(m_hwnd, message.hwnd));
}

void FormWindow::previewKey(const MSG &message)
{
    if (!m_keyPreview || message.message != WM_CHAR || !owns(message))
        return;
    // The message loop reads with the A calls, so the code is one of the ANSI code page.
    onKeyPreview(static_cast<unsigned char>(message.wParam));
}

bool FormWindow::translate(MSG &message)
{
    if (!owns(message))
        return false;
    previewKey(message);
    // The loop reads messages with the A calls, so that WM_CHAR carries ANSI codes.
    if (m_accelerators && TranslateAcceleratorA(m_hwnd, m_accelerators, &message))
        return true;
    return IsDialogMessageA(m_hwnd, &message) != FALSE;
}

void FormWindow::command(int id, HWND from)
{
    if (id >= MenuIdBase && id < MenuIdBase + static_cast<int>(m_menuItems.size())) {
        onMenu(*m_menuItems[static_cast<size_t>(id - MenuIdBase)]);
        return;
    }
    const layout::Control *row = nullptr;
    if (id == IDOK) {
        row = roleButton(layout::Role::Default);
    } else if (id == IDCANCEL) {
        row = roleButton(layout::Role::Cancel);
    } else {
        row = rowOf(from);
    }
    if (row && row->kind == layout::Kind::Button)
        onClick(*row);
}

void FormWindow::paintLines(HDC dc)
{
    for (const layout::Control &row : m_design.controls) {
        if (row.kind != layout::Kind::Line)
            continue;
        const layout::Rgb rgb = row.colour.value_or(layout::Rgb{});
        HBRUSH brush = CreateSolidBrush(RGB(rgb.red, rgb.green, rgb.blue));
        const RECT r = clientRect(row);
        const int thickness = std::max(1, static_cast<int>(row.penPx * m_scale + 0.5));
        const RECT band{r.left, r.top, r.right, r.top + thickness};
        FillRect(dc, &band, brush);
        DeleteObject(brush);
    }
}

LRESULT FormWindow::dispatch(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        // Clicks, menu commands (0) and shortcut keys (1); other notifications are not ours.
        if (HIWORD(wParam) == BN_CLICKED || (HIWORD(wParam) == 1 && lParam == 0))
            command(LOWORD(wParam), reinterpret_cast<HWND>(lParam));
        return 0;
    case WM_CTLCOLORSTATIC: {
        const layout::Control *row = rowOf(reinterpret_cast<HWND>(lParam));
        HDC dc = reinterpret_cast<HDC>(wParam);
        if (row && IsValueField(*row)) {
            SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
            SetBkColor(dc, GetSysColor(COLOR_WINDOW));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
        }
        if (row && row->kind == layout::Kind::Label && row->colour) {
            SetTextColor(dc, RGB(row->colour->red, row->colour->green, row->colour->blue));
            SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        }
        break;
    }
    case DM_GETDEFID: {
        // What Enter presses: the focused push button, else the default button, else nothing
        // (the dialog manager then sends IDOK, which no button of ours answers to unless it is
        // the default one).
        HWND focus = GetFocus();
        for (const Built &b : m_controls)
            if (b.hwnd == focus && b.row->kind == layout::Kind::Button)
                return MAKELRESULT(b.id, DC_HASDEFID);
        for (const Built &b : m_controls)
            if (b.row->kind == layout::Kind::Button && layout::IsDefault(b.row->role))
                return MAKELRESULT(b.id, DC_HASDEFID);
        return 0;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(m_hwnd, &ps);
        paintLines(dc);
        EndPaint(m_hwnd, &ps);
        return 0;
    }
    case WM_TIMER:
        if (wParam >= 1 && wParam <= m_design.timers.size())
            onTimer(m_design.timers[wParam - 1]);
        return 0;
    case WM_ACTIVATE:
        // A plain window does not keep its focused control while another window is active.
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            if (focus && IsChild(m_hwnd, focus))
                m_lastFocus = focus;
        } else if (m_lastFocus && IsWindow(m_lastFocus) && IsWindowEnabled(m_lastFocus)) {
            SetFocus(m_lastFocus);
            return 0;
        }
        break;
    case WM_CLOSE:
        close();
        return 0;
    default:
        break;
    }
    return DefWindowProcW(m_hwnd, message, wParam, lParam);
}

LRESULT CALLBACK FormWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto *created = reinterpret_cast<const CREATESTRUCTW *>(lParam);
        auto *self = static_cast<FormWindow *>(created->lpCreateParams);
        self->m_hwnd = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto *self = reinterpret_cast<FormWindow *>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        self->m_hwnd = nullptr;
        self->m_toolTips = nullptr; // an owned window, destroyed with this one
        self->m_controls.clear();
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    return self->dispatch(message, wParam, lParam);
}

} // namespace win32

// The Win32 main window as Wine builds it: control classes and styles, places in pixels, the
// value fields' colours, tab order and first focus, the menu bar; and what it routes to its form
// logic (timer, key preview, buttons, menu). The expected figures are the window's design worked
// out by hand at 96 dpi (15 twips to the pixel), not read from its table.
#include "frm_hostlens_win32.h"
#include "window_thread_win32.h"
#include "wine_host.h"

#include "fake_about_box.h"
#include "fake_machine.h"
#include "fake_regional_format.h"

#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace
{

std::string ClassOf(HWND hwnd)
{
    char name[64] = {};
    GetClassNameA(hwnd, name, sizeof name);
    return name;
}

RECT PlaceOf(HWND control)
{
    RECT r{};
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT *>(&r), 2);
    return r;
}

LONG StyleOf(HWND hwnd)
{
    return GetWindowLongA(hwnd, GWL_STYLE);
}

// Where a control's text is inked as it paints itself (through WM_PRINTCLIENT, into a bitmap of
// its client area): the first and last columns and the last row holding a dark pixel, in its
// parent's client coordinates. For a text in which no letter descends, the last row is its
// baseline.
struct Ink {
    int left = -1, right = -1, bottom = -1;
};

Ink InkOf(HWND control)
{
    RECT client{};
    GetClientRect(control, &client);
    POINT origin{0, 0};
    MapWindowPoints(control, GetParent(control), &origin, 1);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc),
                 PRF_CLIENT | PRF_ERASEBKGND);
    Ink ink;
    const int left = origin.x, top = origin.y;
    for (int y = 0; y < client.bottom; ++y)
        for (int x = 0; x < client.right; ++x) {
            const COLORREF c = GetPixel(dc, x, y);
            if (GetRValue(c) + GetGValue(c) + GetBValue(c) >= 3 * 128)
                continue;
            ink.left = ink.left < 0 ? left + x : std::min(ink.left, left + x);
            ink.right = std::max(ink.right, left + x);
            ink.bottom = top + y;
        }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return ink;
}

// A control's client area in its parent's client coordinates.
RECT ClientPlaceOf(HWND control)
{
    RECT r{};
    GetClientRect(control, &r);
    MapWindowPoints(control, GetParent(control), reinterpret_cast<POINT *>(&r), 2);
    return r;
}

std::string MenuText(HMENU menu, int position)
{
    char text[64] = {};
    GetMenuStringA(menu, position, text, sizeof text, MF_BYPOSITION);
    return text;
}

// Every service of the window, faked: the main window tests' machine, with formats and an About
// box.
struct Services : FakeMachine {
    FakeRegionalFormat format;
    FakeAboutBox about;
    Win32WindowThread thread;

    MainFormServices forWindow()
    {
        return {system, platformText, drives, modes, launcher, boxes, format, clock, about, thread};
    }
};

// Until what the window asked of the machine has been shown, its messages dispatched meanwhile.
void Settle(frmHostlensWin32 &window)
{
    EXPECT_TRUE(winehost::pumpMessagesUntil([&] { return !window.form().Waiting(); }));
}

class MainWindowWin32 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (win32::ScreenScale() != 1.0)
            GTEST_SKIP() << "the expected pixels are those of 96 dpi";
        window = std::make_unique<frmHostlensWin32>(services.forWindow(), nullptr);
        ASSERT_NE(window->hwnd(), nullptr);
    }

    HWND at(const char *name) { return window->control(name); }

    Services services;
    std::unique_ptr<frmHostlensWin32> window;
};

TEST_F(MainWindowWin32, ClientAreaCaptionAndFrameAreTheDesigns)
{
    RECT client{};
    GetClientRect(window->hwnd(), &client);
    EXPECT_EQ(client.right, 604);
    EXPECT_EQ(client.bottom, 463);
    char caption[32] = {};
    GetWindowTextA(window->hwnd(), caption, sizeof caption);
    EXPECT_STREQ(caption, "Hostlens");
    const LONG style = StyleOf(window->hwnd());
    EXPECT_TRUE(style & WS_THICKFRAME) << "sizable";
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_TRUE(style & WS_MAXIMIZEBOX);
    EXPECT_TRUE(style & WS_SYSMENU);
}

TEST_F(MainWindowWin32, EachKindOfControlIsItsPlainWin32ControlInItsPlace)
{
    struct Case {
        const char *name;
        const char *cls;
        RECT place; // client pixels; a group box's children offset by the group box
    };
    const std::vector<Case> cases{
        {"lblWinnam", "Static", {120, 8, 361, 25}},
        {"Label5", "Static", {8, 8, 105, 25}},
        {"lblTime", "Static", {528, 8, 601, 25}},
        {"Frame1", "Button", {0, 240, 225, 401}},
        {"txtDrvlt", "Edit", {72, 264, 97, 283}},
        {"lblTot", "Static", {72, 368, 205, 387}},
        {"Frame2", "Button", {232, 240, 561, 361}},
        {"cmdChange", "Button", {336, 296, 417, 313}},
        {"cmdWindowsUpdate", "Button", {0, 432, 113, 457}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HWND hwnd = at(c.name);
        ASSERT_NE(hwnd, nullptr);
        EXPECT_EQ(ClassOf(hwnd), c.cls);
        const RECT r = PlaceOf(hwnd);
        EXPECT_EQ(r.left, c.place.left);
        EXPECT_EQ(r.top, c.place.top);
        EXPECT_EQ(r.right, c.place.right);
        EXPECT_EQ(r.bottom, c.place.bottom);
    }
    // A combo box is as high as its selection field; its list drops below.
    for (const char *name : {"Combo1", "cmbStartres"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ClassOf(at(name)), "ComboBox");
        EXPECT_EQ(StyleOf(at(name)) & 3, CBS_DROPDOWN);
        const RECT r = PlaceOf(at(name));
        EXPECT_EQ(r.left, 232 + 104);
        EXPECT_EQ(r.right - r.left, 209);
        EXPECT_EQ(r.bottom - r.top, 21);
    }
    EXPECT_EQ(PlaceOf(at("Combo1")).top, 264);
    EXPECT_EQ(PlaceOf(at("cmbStartres")).top, 320);
}

TEST_F(MainWindowWin32, ValueFieldsAreBorderedInTheWindowColoursAndCaptionsAreNot)
{
    HDC dc = GetDC(window->hwnd());
    auto brushFor = [&](const char *name) {
        return reinterpret_cast<HBRUSH>(SendMessageA(window->hwnd(), WM_CTLCOLORSTATIC,
                                                     reinterpret_cast<WPARAM>(dc),
                                                     reinterpret_cast<LPARAM>(at(name))));
    };
    for (const char *name : {"lblWinnam", "lblTotmem", "lblDate", "lblSN"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(StyleOf(at(name)) & WS_BORDER);
        EXPECT_EQ(brushFor(name), GetSysColorBrush(COLOR_WINDOW));
        EXPECT_EQ(GetTextColor(dc), GetSysColor(COLOR_WINDOWTEXT));
    }
    for (const char *name : {"Label5", "Label12"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(StyleOf(at(name)) & WS_BORDER);
        EXPECT_NE(brushFor(name), GetSysColorBrush(COLOR_WINDOW));
    }
    ReleaseDC(window->hwnd(), dc);

    EXPECT_EQ(StyleOf(at("lblWinnam")) & SS_TYPEMASK, SS_LEFT);
    EXPECT_EQ(StyleOf(at("lblTotmem")) & SS_TYPEMASK, SS_RIGHT);
    EXPECT_EQ(StyleOf(at("lblDate")) & SS_TYPEMASK, SS_CENTER);
    char text[16] = {};
    GetWindowTextA(at("lblDate"), text, sizeof text);
    EXPECT_STREQ(text, "Date");
}

TEST_F(MainWindowWin32, CaptionsSitOnTheirValuesBaselineAndValuesKeepClearOfTheBorder)
{
    // Texts in which no letter descends, so the last inked row is the baseline; a field 17 and
    // one 19 pixels high beside captions 17 high.
    window->text("lblWinnam").setText("WWW HIXE");
    window->text("lblVerie").setText("6.0.2900");
    window->text("lblSN").setText("12345");
    for (const auto &[caption, field] : {std::pair{"Label5", "lblWinnam"}, std::pair{"Label8", "lblVerie"},
                                         std::pair{"Serlebel", "lblSN"}}) {
        SCOPED_TRACE(caption);
        const Ink captionInk = InkOf(at(caption)), fieldInk = InkOf(at(field));
        ASSERT_GE(captionInk.bottom, 0);
        ASSERT_GE(fieldInk.bottom, 0);
        EXPECT_EQ(captionInk.bottom, fieldInk.bottom);
    }
    // Half an "x" of the window's font between the border and the text, on its aligned side.
    HDC dc = GetDC(window->hwnd());
    HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(at("lblSN"), WM_GETFONT, 0, 0)));
    SIZE x{};
    GetTextExtentPoint32W(dc, L"x", 1, &x);
    SelectObject(dc, old);
    ReleaseDC(window->hwnd(), dc);
    const int margin = x.cx / 2;
    ASSERT_GT(margin, 0);
    const int leftGap = InkOf(at("lblWinnam")).left - ClientPlaceOf(at("lblWinnam")).left;
    EXPECT_GE(leftGap, margin);
    EXPECT_LE(leftGap, margin + 2);
    const int rightGap = ClientPlaceOf(at("lblSN")).right - 1 - InkOf(at("lblSN")).right;
    EXPECT_GE(rightGap, margin);
    EXPECT_LE(rightGap, margin + 2);
}

TEST_F(MainWindowWin32, DriveLetterBoxIsDisabledAndCentredStartListReadOnlyAndDisabled)
{
    EXPECT_FALSE(IsWindowEnabled(at("txtDrvlt")));
    EXPECT_TRUE(StyleOf(at("txtDrvlt")) & ES_CENTER);
    EXPECT_EQ(window->text("txtDrvlt").text(), "C");
    EXPECT_TRUE(IsWindowEnabled(at("Combo1")));
    EXPECT_FALSE(IsWindowEnabled(at("cmbStartres")));
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetComboBoxInfo(at("cmbStartres"), &info));
    EXPECT_TRUE(StyleOf(info.hwndItem) & ES_READONLY);
    ASSERT_TRUE(GetComboBoxInfo(at("Combo1"), &info));
    EXPECT_FALSE(StyleOf(info.hwndItem) & ES_READONLY);
}

TEST_F(MainWindowWin32, TabOrderStartsOnWindowsUpdateAndSkipsTheDisabledControls)
{
    window->showCentred();
    EXPECT_EQ(GetFocus(), at("cmdWindowsUpdate"));
    std::vector<HWND> order{GetFocus()};
    for (HWND next = GetNextDlgTabItem(window->hwnd(), order.back(), FALSE);
         next && next != order.front() && order.size() < 10;
         next = GetNextDlgTabItem(window->hwnd(), order.back(), FALSE))
        order.push_back(next);
    EXPECT_EQ(order, (std::vector<HWND>{at("cmdWindowsUpdate"), at("cmdChange"), at("Combo1"),
                                        at("cmdUndo")}));
    // No default button: no push button has the default style.
    for (const char *name : {"cmdWindowsUpdate", "cmdChange", "cmdUndo"})
        EXPECT_EQ(StyleOf(at(name)) & BS_TYPEMASK, BS_PUSHBUTTON) << name;
}

TEST_F(MainWindowWin32, MenuBarHasFileWithExitAndCtrlQAndAboutAsACommandOnTheBar)
{
    HMENU bar = GetMenu(window->hwnd());
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(GetMenuItemCount(bar), 2);
    EXPECT_EQ(MenuText(bar, 0), "File");
    HMENU file = GetSubMenu(bar, 0);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(GetMenuItemCount(file), 1);
    EXPECT_EQ(MenuText(file, 0), "Exit\tCtrl+Q");
    EXPECT_EQ(MenuText(bar, 1), "About");
    EXPECT_EQ(GetSubMenu(bar, 1), nullptr);

    // Choosing About on the bar shows the About dialog; Exit closes the window.
    SendMessageA(window->hwnd(), WM_COMMAND, MAKEWPARAM(GetMenuItemID(bar, 1), 0), 0);
    EXPECT_EQ(services.about.shows, 1);
    SendMessageA(window->hwnd(), WM_COMMAND, MAKEWPARAM(GetMenuItemID(file, 0), 0), 0);
    EXPECT_EQ(window->hwnd(), nullptr);
}

TEST_F(MainWindowWin32, ControlsStayPutWhenTheWindowIsResizedOrMaximized)
{
    const RECT before = PlaceOf(at("lblTot"));
    SetWindowPos(window->hwnd(), nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
    ShowWindow(window->hwnd(), SW_MAXIMIZE);
    const RECT after = PlaceOf(at("lblTot"));
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right, before.right);
    EXPECT_EQ(after.bottom, before.bottom);
}

TEST_F(MainWindowWin32, KeyPreviewFromTheLoadHandlerOnTimerAndButtonsReachTheForm)
{
    // Before the load handler switches key preview on, a letter picks no drive.
    MSG letter{at("cmdWindowsUpdate"), WM_CHAR, 'z', 0, 0, {}};
    window->previewKey(letter);
    EXPECT_EQ(window->text("txtDrvlt").text(), "C");

    window->Form_Load();
    EXPECT_NE(window->text("lblDate").text(), "Date");
    window->previewKey(letter);
    Settle(*window);
    EXPECT_EQ(window->text("txtDrvlt").text(), "Z");
    EXPECT_EQ(window->text("lblDrive").text(), "not found");
    // A character posted to another window is not this window's.
    MSG elsewhere{GetDesktopWindow(), WM_CHAR, 'c', 0, 0, {}};
    window->previewKey(elsewhere);
    EXPECT_EQ(window->text("txtDrvlt").text(), "Z");

    // Timer1 ticks through the window's own timer messages.
    services.clock.now.second = 59;
    SendMessageA(window->hwnd(), WM_TIMER, 1, 0);
    EXPECT_NE(window->text("lblTime").text().find("59"), std::string::npos) << window->text("lblTime").text();

    // A click on Windows Update reaches its handler: the launch.
    SendMessageA(at("cmdWindowsUpdate"), BM_CLICK, 0, 0);
    Settle(*window);
    ASSERT_EQ(services.launcher.calls.size(), 1u);
    EXPECT_EQ(services.launcher.calls[0].commandLine.rfind("Start http://", 0), 0u);
}

TEST(ControlHandlesWin32, TextsRoundTripAsUtf8AndAnEditedComboSelectsNothing)
{
    Services services;
    frmHostlensWin32 window(services.forWindow(), nullptr);
    window.text("lblWinnam").setText("Größe / Ünïcode");
    EXPECT_EQ(window.text("lblWinnam").text(), "Größe / Ünïcode");

    ComboControl &combo = window.combo("Combo1");
    combo.AddItem("640 x 480");
    combo.AddItem("800 x 600");
    EXPECT_EQ(combo.listIndex(), -1) << "a filled list starts unselected";
    combo.SetListIndex(1);
    EXPECT_EQ(combo.listIndex(), 1);
    SetWindowTextA(window.control("Combo1"), "800 x 60");
    EXPECT_EQ(combo.listIndex(), -1) << "the field was edited away from the item";
    combo.SetListIndex(0);
    EXPECT_EQ(combo.listIndex(), 0);
    combo.SetListIndex(2);
    EXPECT_EQ(combo.listIndex(), -1) << "an index the list does not hold selects nothing";
    combo.SetListIndex(1);
    combo.Clear();
    EXPECT_EQ(combo.listIndex(), -1);
    EXPECT_EQ(GetWindowTextLengthA(window.control("Combo1")), 0);
}

TEST(ControlHandlesWin32, TheDiskFieldsTooltipsAreToolsOfTheWindowsOneTooltipControl)
{
    Services services; // drive C described as "/ on /dev/vda"
    frmHostlensWin32 window(services.forWindow(), nullptr);
    EXPECT_EQ(win32::FormWindow::ToolTipsFor(GetDesktopWindow()), nullptr);
    window.Form_Load();
    HWND tips = win32::FormWindow::ToolTipsFor(window.control("lblDrive"));
    ASSERT_NE(tips, nullptr);
    EXPECT_EQ(win32::FormWindow::ToolTipsFor(window.control("lblTot")), tips);
    EXPECT_EQ(SendMessageW(tips, TTM_GETTOOLCOUNT, 0, 0), 4);
    const auto tipOf = [&](const char *name) {
        wchar_t text[80] = {};
        TTTOOLINFOW tool{};
        tool.cbSize = TTTOOLINFOW_V1_SIZE;
        tool.hwnd = window.hwnd();
        tool.uId = reinterpret_cast<UINT_PTR>(window.control(name));
        tool.lpszText = text;
        SendMessageW(tips, TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&tool));
        return std::wstring(text);
    };
    EXPECT_EQ(tipOf("lblTot"), L"/ on /dev/vda");
    // A drive with nothing to tell empties every field's tip, and the tools stay.
    services.drives.drives['C'].description.clear();
    SendMessageA(window.hwnd(), WM_TIMER, 1, 0);
    EXPECT_EQ(tipOf("lblDrive"), L"");
    EXPECT_EQ(SendMessageW(tips, TTM_GETTOOLCOUNT, 0, 0), 4);
}

} // namespace

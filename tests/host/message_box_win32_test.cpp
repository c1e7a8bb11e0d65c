// Message boxes under Wine, answered from inside this program by a hook that sees each box as it
// is activated: the caption, text, icon and buttons each style asks for, the answer each key and
// button gives, the program's own windows disabled while a box is up, and the window that was
// active before the box active again after it.
#include "message_box_win32.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace
{

enum class Answer { Return, Escape, CloseBox, ClickNo };

struct SeenBox {
    std::string caption;
    std::string text;
    HICON icon = nullptr;
    std::vector<int> buttons;  // the command ids of the visible buttons, in id order
    int defaultButton = 0;     // the one drawn as the default
    bool windowEnabled = true; // the program's window, while the box is up
};

// Looks at the first message box this thread activates and answers it by posting what a user's
// key or click would deliver; the box's own message loop then acts on it. The box is looked at
// from a timer that its message loop runs, once the box is set up: Wine activates it before it
// has its text and buttons.
class BoxAnswerer
{
public:
    BoxAnswerer(Answer answer, HWND window) : m_answer(answer), m_window(window)
    {
        s_current = this;
        m_hook = SetWindowsHookExA(WH_CBT, &BoxAnswerer::hook, nullptr, GetCurrentThreadId());
    }
    ~BoxAnswerer()
    {
        UnhookWindowsHookEx(m_hook);
        s_current = nullptr;
    }
    bool hooked() const { return m_hook != nullptr; }
    const std::optional<SeenBox> &seen() const { return m_seen; }

private:
    static LRESULT CALLBACK hook(int code, WPARAM wParam, LPARAM lParam)
    {
        if (code == HCBT_ACTIVATE && s_current) {
            const HWND box = reinterpret_cast<HWND>(wParam);
            char className[64] = {};
            GetClassNameA(box, className, sizeof className);
            if (std::string(className) == "#32770" && !s_current->m_box) {
                s_current->m_box = box;
                SetTimer(nullptr, 0, 10, &BoxAnswerer::onTimer);
            }
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static void CALLBACK onTimer(HWND, UINT, UINT_PTR id, DWORD)
    {
        KillTimer(nullptr, id);
        if (s_current && !s_current->m_seen)
            s_current->answer(s_current->m_box);
    }

    static BOOL CALLBACK findIcon(HWND child, LPARAM found)
    {
        char className[64] = {};
        GetClassNameA(child, className, sizeof className);
        const LONG style = GetWindowLongA(child, GWL_STYLE);
        if (std::string(className) == "Static" && (style & SS_TYPEMASK) == SS_ICON &&
            (style & WS_VISIBLE)) {
            *reinterpret_cast<HICON *>(found) =
                reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0));
            return FALSE;
        }
        return TRUE;
    }

    void answer(HWND box)
    {
        SeenBox seen;
        char text[1024] = {};
        GetWindowTextA(box, text, sizeof text);
        seen.caption = text;
        GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
        seen.text = text;
        EnumChildWindows(box, &BoxAnswerer::findIcon, reinterpret_cast<LPARAM>(&seen.icon));
        for (int id = IDOK; id <= IDNO; ++id) {
            const HWND button = GetDlgItem(box, id);
            if (button && (GetWindowLongA(button, GWL_STYLE) & WS_VISIBLE))
                seen.buttons.push_back(id);
        }
        for (int id : seen.buttons)
            if ((GetWindowLongA(GetDlgItem(box, id), GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
                seen.defaultButton = id;
        seen.windowEnabled = IsWindowEnabled(m_window) != FALSE;
        m_seen = seen;

        switch (m_answer) {
        case Answer::Return:
            PostMessageA(box, WM_KEYDOWN, VK_RETURN, 0);
            break;
        case Answer::Escape:
            PostMessageA(box, WM_KEYDOWN, VK_ESCAPE, 0);
            break;
        case Answer::CloseBox:
            PostMessageA(box, WM_SYSCOMMAND, SC_CLOSE, 0);
            break;
        case Answer::ClickNo:
            PostMessageA(GetDlgItem(box, IDNO), BM_CLICK, 0, 0);
            break;
        }
    }

    static inline BoxAnswerer *s_current = nullptr;
    Answer m_answer;
    HWND m_window;
    HHOOK m_hook = nullptr;
    HWND m_box = nullptr;
    std::optional<SeenBox> m_seen;
};

// A shown top-level window of this program, standing for the main window.
class ProgramWindow
{
public:
    ProgramWindow()
        : m_hwnd(CreateWindowExA(0, "STATIC", "Hostlens", WS_OVERLAPPEDWINDOW, 10, 10, 200, 100,
                                 nullptr, nullptr, GetModuleHandleA(nullptr), nullptr))
    {
        ShowWindow(m_hwnd, SW_SHOWNOACTIVATE);
    }
    ~ProgramWindow() { DestroyWindow(m_hwnd); }
    HWND get() const { return m_hwnd; }

private:
    HWND m_hwnd;
};

HICON systemIcon(LPCSTR name)
{
    return name ? LoadIconA(nullptr, name) : nullptr;
}

TEST(Win32MessageBox, EachStyleShowsItsIconAndButtonsAndEachKeyGivesItsAnswer)
{
    struct {
        int style;
        Answer answer;
        LPCSTR icon;
        std::vector<int> buttons;
        int defaultButton;
        int result;
    } const cases[] = {
        {0, Answer::Return, nullptr, {IDOK}, IDOK, 1},
        // Windows answers OK to Escape and the close box when OK is the only button; Wine says
        // Cancel, which the adapter does not pass on.
        {0, Answer::Escape, nullptr, {IDOK}, IDOK, 1},
        {16, Answer::Return, IDI_HAND, {IDOK}, IDOK, 1},
        {64, Answer::CloseBox, IDI_ASTERISK, {IDOK}, IDOK, 1},
        {35, Answer::Return, IDI_QUESTION, {IDCANCEL, IDYES, IDNO}, IDYES, 6},
        {35, Answer::ClickNo, IDI_QUESTION, {IDCANCEL, IDYES, IDNO}, IDYES, 7},
        {35, Answer::Escape, IDI_QUESTION, {IDCANCEL, IDYES, IDNO}, IDYES, 2},
        {35, Answer::CloseBox, IDI_QUESTION, {IDCANCEL, IDYES, IDNO}, IDYES, 2},
    };
    const ProgramWindow window;
    Win32MessageBox boxes;
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "style " << c.style << ", answer " << static_cast<int>(c.answer));
        BoxAnswerer answerer(c.answer, window.get());
        ASSERT_TRUE(answerer.hooked());
        EXPECT_EQ(static_cast<int>(boxes.MsgBox("Display mode changed.", MsgBoxStyle{c.style})),
                  c.result);
        ASSERT_TRUE(answerer.seen());
        const SeenBox &seen = *answerer.seen();
        EXPECT_EQ(seen.caption, "Hostlens");
        EXPECT_EQ(seen.text, "Display mode changed.");
        EXPECT_EQ(seen.icon, systemIcon(c.icon));
        EXPECT_EQ(seen.buttons, c.buttons);
        EXPECT_EQ(seen.defaultButton, c.defaultButton);
        EXPECT_FALSE(seen.windowEnabled) << "the program's window stayed usable under the box";
        EXPECT_TRUE(IsWindowEnabled(window.get())) << "the program's window stayed disabled";
    }
}

TEST(Win32MessageBox, TheWindowActiveBeforeTheBoxIsActiveAgainAfterIt)
{
    const ProgramWindow window;
    SetForegroundWindow(window.get());
    SetActiveWindow(window.get());
    ASSERT_EQ(GetActiveWindow(), window.get());
    Win32MessageBox boxes;
    for (const Answer answer : {Answer::Return, Answer::Escape, Answer::CloseBox}) {
        SCOPED_TRACE(static_cast<int>(answer));
        BoxAnswerer answerer(answer, window.get());
        boxes.MsgBox("Keep current setting?", MsgBoxStyle::YesNoCancelQuestion);
        ASSERT_TRUE(answerer.seen());
        // Typed keys go to the active window's thread and focus: the program's window again.
        EXPECT_EQ(GetActiveWindow(), window.get());
        EXPECT_EQ(GetForegroundWindow(), window.get());
    }
}

TEST(Win32MessageBox, TextComesInTheAnsiCodePageAndOtherStylesShowAPlainOkBox)
{
    const ProgramWindow window;
    Win32MessageBox boxes;
    // 0x4 would be Yes/No, 0x1000 system-modal: neither may reach the system.
    for (int style : {4, 0x1000 | 16, -1}) {
        SCOPED_TRACE(style);
        BoxAnswerer answerer(Answer::Return, window.get());
        EXPECT_EQ(static_cast<int>(boxes.MsgBox("Gr\xC3\xB6\xC3\x9F"
                                                "e: 4 <KB>",
                                                MsgBoxStyle{style})),
                  1);
        ASSERT_TRUE(answerer.seen());
        EXPECT_EQ(answerer.seen()->text, "Gr\xF6\xDF"
                                         "e: 4 <KB>"); // code page 1252
        EXPECT_EQ(answerer.seen()->icon, nullptr);
        EXPECT_EQ(answerer.seen()->buttons, std::vector<int>{IDOK});
    }
}

} // namespace

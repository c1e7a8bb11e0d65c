// The Win32 About dialog under Wine: what its load handler wrote, its fixed frame, and the keys
// a person answers it with (Enter on the focused button or on OK, Escape, Alt+M), driven
// through the dialog keyboard handling the program's message loop gives it.
#include "frm_about_win32.h"
#include "window_thread_win32.h"
#include "wine_host.h"

#include "fake_file_probe.h"
#include "fake_launcher.h"
#include "fake_message_box.h"
#include "fake_platform_text.h"
#include "fake_registry.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

std::string TextOf(HWND hwnd)
{
    char text[128] = {};
    GetWindowTextA(hwnd, text, sizeof text);
    return text;
}

class AboutWin32 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        about = std::make_unique<frmAboutWin32>(services, nullptr, nullptr);
        ASSERT_NE(about->hwnd(), nullptr);
        about->showCentred();
    }

    // A key as the message loop hands it on: to the focused control, through the dialog's
    // keyboard handling.
    void press(UINT message, WPARAM key)
    {
        MSG msg{GetFocus(), message, key, 0, 0, {}};
        if (!about->translate(msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        // Until what the press asked of the machine has been shown.
        EXPECT_TRUE(winehost::pumpMessagesUntil(
            [&] { return !about->hwnd() || !about->form().Waiting(); }));
    }

    FakeRegistry registry;
    FakeFileProbe files;
    FakeLauncher launcher;
    FakeMessageBox boxes;
    FakePlatformText text;
    Win32WindowThread thread;
    AboutServices services{registry, files, launcher, boxes, text, thread};
    std::unique_ptr<frmAboutWin32> about;
};

TEST_F(AboutWin32, LoadsItsTextsAndHasAFixedDialogFrameWithTheFocusOnOK)
{
    EXPECT_EQ(TextOf(about->hwnd()), "About Hostlens");
    EXPECT_EQ(TextOf(about->control("lblTitle")), "Hostlens");
    EXPECT_EQ(TextOf(about->control("lblVersion")), "Version 1.0.0");
    EXPECT_EQ(TextOf(about->control("cmdSysInfo")), "&More System Info...");
    const LONG style = GetWindowLongA(about->hwnd(), GWL_STYLE);
    EXPECT_FALSE(style & WS_THICKFRAME);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_MINIMIZEBOX);
    EXPECT_EQ(GetFocus(), about->control("cmdOK"));
    EXPECT_EQ(GetWindowLongA(about->control("cmdOK"), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    RECT client{};
    GetClientRect(about->hwnd(), &client);
    if (win32::ScreenScale() == 1.0) {
        EXPECT_EQ(client.right, 361);
        EXPECT_EQ(client.bottom, 198);
    }
}

TEST_F(AboutWin32, EnterPressesTheFocusedButtonAndOKWhereNoneHasTheFocus)
{
    SetFocus(about->control("cmdMail"));
    press(WM_KEYDOWN, VK_RETURN);
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].commandLine.rfind("Start mailto:", 0), 0u);
    EXPECT_NE(about->hwnd(), nullptr) << "the mail button keeps the dialog open";

    SetFocus(about->control("cmdOK"));
    press(WM_KEYDOWN, VK_RETURN);
    EXPECT_EQ(about->hwnd(), nullptr);
}

TEST_F(AboutWin32, EscapeClosesTheDialog)
{
    SetFocus(about->control("cmdMail"));
    press(WM_KEYDOWN, VK_ESCAPE);
    EXPECT_EQ(about->hwnd(), nullptr);
    EXPECT_TRUE(launcher.calls.empty());
}

TEST_F(AboutWin32, AltMPressesMoreSystemInfo)
{
    // No tool is registered, so the command answers with its box.
    press(WM_SYSCHAR, 'm');
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "System Information Is Unavailable At This Time");
    EXPECT_NE(about->hwnd(), nullptr);
}

} // namespace

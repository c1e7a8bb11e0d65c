// The About dialog's handlers over fake controls and services: what each one writes and
// launches, whatever toolkit draws the dialog.
#include "about_form.h"

#include "fake_controls.h"
#include "fake_file_probe.h"
#include "fake_launcher.h"
#include "fake_message_box.h"
#include "fake_platform_text.h"
#include "fake_registry.h"
#include "fake_window_thread.h"
#include "hostlens_settings.h"

#include <gtest/gtest.h>

namespace
{

struct AboutFixture : ::testing::Test {
    FakeWindow window;
    FakeText lblTitle{"Application Title"};
    FakeText lblVersion{"Version"};
    FakeRegistry registry;
    FakeFileProbe files;
    FakeLauncher launcher;
    FakeMessageBox boxes;
    FakePlatformText text;
    FakeWindowThread thread;
    // Declared last so that the fakes it is given are built before it and destroyed after it.
    AboutForm form{AboutView{window, lblTitle, lblVersion},
                   AboutServices{registry, files, launcher, boxes, text, thread}};

    // Until what a button asked of the machine has been shown.
    void settle()
    {
        // A click can return before its work is done, so tests call this before they look for a
        // launch or a message.
        thread.RunUntil([&] { return !form.Waiting(); });
    }
};

TEST_F(AboutFixture, LoadSetsCaptionVersionAndTitleAndLaunchesNothing)
{
    form.Form_Load();
    EXPECT_EQ(window.caption, "About Hostlens");
    EXPECT_EQ(lblVersion.value, "Version 1.0.0");
    EXPECT_EQ(lblTitle.value, "Hostlens");
    // Loading may only fill in the texts: a launch, a message or an unload here would happen
    // without a click.
    EXPECT_TRUE(launcher.calls.empty());
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(window.unloads, 0);
}

TEST_F(AboutFixture, OkUnloadsAndMailLaunchesTheFixedMailLineEachTime)
{
    const std::string mail =
        std::string("Start mailto:") + hostlens::AuthorEmail + "?Subject=Hostlens1";
    form.cmdMail_Click();
    // Lets the first launch finish, so that the second click counts as a new one and not as a
    // click made while the form is waiting.
    settle();
    form.cmdMail_Click();
    settle();
    EXPECT_EQ(launcher.calls,
              (std::vector<FakeLauncher::Call>{{mail, WindowStyle::MinimizedFocus},
                                               {mail, WindowStyle::MinimizedFocus}}));
    // Mail leaves the dialog open; the count moves only after OK is clicked.
    EXPECT_EQ(window.unloads, 0);
    form.cmdOK_Click();
    EXPECT_EQ(window.unloads, 1);
}

TEST_F(AboutFixture, AFailedMailLaunchSaysWhatCouldNotBeOpenedAndWhy)
{
    launcher.failAll = true;
    form.cmdMail_Click();
    settle();
    // Stops the test here if there is no message, since the lines below index the first one.
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].style, MsgBoxStyle::Critical);
    // The wording around them is left free: only the address and the launcher's own reason must
    // appear in the message.
    EXPECT_NE(boxes.shown[0].text.find(hostlens::AuthorEmail), std::string::npos);
    EXPECT_NE(boxes.shown[0].text.find("cannot start Start mailto:"), std::string::npos);
}

TEST_F(AboutFixture, MoreSystemInfoWithoutTheToolShowsTheMessage)
{
    // The registry is empty, so no tool is found and the launcher is not reached; the message
    // alone tells the user.
    form.cmdSysInfo_Click();
    settle();
    EXPECT_EQ(boxes.shown,
              (std::vector<FakeMessageBox::Shown>{
                  {"System Information Is Unavailable At This Time", MsgBoxStyle::OkOnly}}));
    EXPECT_TRUE(launcher.calls.empty());
    EXPECT_EQ(window.unloads, 0);
}

// A look-up or launch waiting for a filesystem holds no click: the message comes when it ends, and
// clicks meanwhile add nothing; a dialog gone meanwhile shows nothing.
TEST_F(AboutFixture, ALaunchThatWaitsHoldsNoClickAndItsMessageComesWhenItEnds)
{
    // Here the registry does name a tool, so the click gets as far as the launcher, which then
    // fails. The user sees the same message as when no tool is found.
    registry.setText("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", "PATH", "/no/such/tool");
    launcher.failAll = true;
    launcher.Hold();
    form.cmdSysInfo_Click();
    // Clicked again while the first launch is held back. The single launcher call and single
    // message at the end show that this click was dropped, not queued.
    form.cmdSysInfo_Click();
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(form.Waiting());
    launcher.LetGo();
    settle();
    EXPECT_EQ(boxes.shown,
              (std::vector<FakeMessageBox::Shown>{
                  {"System Information Is Unavailable At This Time", MsgBoxStyle::OkOnly}}));
    EXPECT_EQ(launcher.calls.size(), 1u);
}

TEST_F(AboutFixture, ClicksReachTheirHandlersByTheLayoutsNamesAndOtherNamesReachNone)
{
    form.Click("cmdMail");
    settle();
    EXPECT_EQ(launcher.calls.size(), 1u);
    form.Click("cmdSysInfo");
    settle();
    EXPECT_EQ(boxes.shown.size(), 1u) << "no tool in the empty registry";
    // A label, an unknown name, the empty name and a button name in the wrong case. The last one
    // shows that names are matched case-sensitively: "cmdok" must not close the dialog.
    for (const char *other : {"lblTitle", "Line1", "", "cmdok"})
        form.Click(other);
    // Gives a launch or message wrongly started by those names time to show up before the counts
    // are compared.
    settle();
    EXPECT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(window.unloads, 0);
    form.Click("cmdOK");
    EXPECT_EQ(window.unloads, 1);
}

TEST(AboutForm, AMessageDueAfterTheDialogHasGoneIsNeverShown)
{
    // Local objects instead of the fixture, because the form has to be destroyed in mid-test while
    // the fakes live on.
    FakeWindow window;
    FakeText lblTitle, lblVersion;
    FakeRegistry registry;
    FakeFileProbe files;
    FakeLauncher launcher;
    FakeMessageBox boxes;
    FakePlatformText text;
    FakeWindowThread thread;
    launcher.failAll = true;
    launcher.Hold();
    {
        AboutForm form{AboutView{window, lblTitle, lblVersion},
                       AboutServices{registry, files, launcher, boxes, text, thread}};
        // The launch is still held when the scope ends, so the form is destroyed with its answer
        // outstanding.
        form.cmdMail_Click();
    }
    launcher.LetGo();
    // The condition is never true, so the thread keeps running for the 200 milliseconds. Without
    // that time the check below would pass simply because a late message had no chance to arrive.
    thread.RunUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_TRUE(boxes.shown.empty());
}

} // namespace

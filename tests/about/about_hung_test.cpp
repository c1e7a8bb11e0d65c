// More System Info... while a filesystem it looks at hangs (the project's slow FUSE filesystem,
// whose every lookup waits until let go): the registry view's search of a PATH directory there,
// and the launch of a program there, hold no click of the dialog; what they end in comes once
// the filesystem answers. As root, in a mount namespace of the test's own.
#include "about_form.h"
#include "command_launch_linux.h"
#include "fake_controls.h"
#include "fake_file_probe.h"
#include "fake_launcher.h"
#include "fake_message_box.h"
#include "fake_platform_text.h"
#include "fake_registry.h"
#include "fake_window_thread.h"
#include "registry_linux.h"
#include "slow_mount.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{

struct HungDirectory : ::testing::Test {
    void SetUp() override
    {
        if (!mount.Mount(SlowMount::Kind::Share, "hang", {"--slow-lookups"}))
            GTEST_SKIP() << mount.why();
    }
    void TearDown() override { mount.SetDelay("0"); }

    SlowMount mount;
    FakeWindow window;
    FakeText lblTitle, lblVersion;
    FakeFileProbe files;
    FakeMessageBox boxes;
    FakePlatformText text;
    FakeWindowThread thread;
};

TEST_F(HungDirectory, APathDirectoryThereHoldsNoClickAndTheToolIsFoundOnceItAnswers)
{
    testsupport::ScratchDir tools{"hostlens-disk"};
    ASSERT_TRUE(tools.made());
    const std::string tool = tools.path("hardinfo");
    ASSERT_TRUE(WriteFile(tool, "#!/bin/sh\n"));
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    LinuxRegistry registry({mount.mountPoint(), tools.path()});
    FakeLauncher launcher;
    AboutForm form{AboutView{window, lblTitle, lblVersion},
                   AboutServices{registry, files, launcher, boxes, text, thread}};

    form.cmdSysInfo_Click();
    EXPECT_TRUE(form.Waiting()) << "the click waited for the hung directory";
    form.cmdSysInfo_Click();
    EXPECT_EQ(launcher.Launched(), 0u);
    mount.SetDelay("0");
    ASSERT_TRUE(thread.RunUntil([&] { return !form.Waiting(); }));
    EXPECT_EQ(launcher.calls, (std::vector<FakeLauncher::Call>{{tool, WindowStyle::NormalFocus}}));
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(HungDirectory, AProgramThereLaunchedHoldsNoClickAndItsFailureComesOnceItAnswers)
{
    FakeRegistry registry;
    registry.setText("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", "PATH",
                     mount.mountPoint() + "/msinfo32");
    LinuxCommandLauncher launcher;
    AboutForm form{AboutView{window, lblTitle, lblVersion},
                   AboutServices{registry, files, launcher, boxes, text, thread}};

    form.cmdSysInfo_Click();
    EXPECT_TRUE(form.Waiting()) << "the click waited for the hung filesystem";
    EXPECT_TRUE(boxes.shown.empty());
    mount.SetDelay("0");
    ASSERT_TRUE(thread.RunUntil([&] { return !form.Waiting(); }));
    EXPECT_EQ(boxes.shown,
              (std::vector<FakeMessageBox::Shown>{
                  {"System Information Is Unavailable At This Time", MsgBoxStyle::OkOnly}}));
}

} // namespace

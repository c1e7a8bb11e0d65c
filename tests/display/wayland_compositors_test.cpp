// The Wayland display driver on real compositors started headless: sway (wlroots), kwin_wayland
// (KDE Plasma) and Weston (no output management). None of them here offers an output with more
// than one fixed mode (there is no display hardware), so what they show is the driver talking
// their protocols for real: listing, the mode in force, a switch seen by another client, restore,
// refusal, and nothing written under HOME.
#include "display_modes.h"
#include "every_mode.h"
#include "fake_list_control.h"
#include "fake_message_box.h"
#include "wayland_rigs.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{

using Kind = WaylandDisplayDriver::Kind;

const std::string WarnText = "Your screen settings will change, please hit escape if your system "
                             "is unable to display the new setting.";

// The files a desktop keeps its display configuration in.
void expectNoStoredDisplayConfiguration(const std::string &home)
{
    EXPECT_FALSE(std::filesystem::exists(home + "/.local/share/kscreen"));
    EXPECT_FALSE(std::filesystem::exists(home + "/.config/monitors.xml"));
}

TEST(WaylandSway, AHeadOnACustomModeIsListedSwitchedAndRestored)
{
    if (!wltools::PrivateSway::installed())
        GTEST_SKIP() << "sway is not installed (Debian: sway)";
    wlrig::Rig rig = wlrig::sway(1);
    ASSERT_TRUE(rig) << rig.failure;
    auto &sway = static_cast<wltools::PrivateSway &>(*rig.real);
    const auto homeBefore = rig.real->homeFiles();

    // sway 1.7 publishes a headless output as disabled with one 0x0 mode while it is lit at
    // 1280x720: the driver lists the mode in force as a custom one.
    FakeMessageBox boxes;
    DisplayModeCatalogue module(*rig.driver, boxes);
    FakeListControl list;
    module.FillModeList(list);
    ASSERT_EQ(list.items, (std::vector<std::string>{"1280 x 720, 32bit color, 60 Hz"}));
    EXPECT_EQ(module.GetCurrentMode(), 0);
    EXPECT_TRUE(boxes.shown.empty());
    const ModeRecord start = module.DisplayModes[0];

    // Another client switches; the driver follows, and switches back to the listed mode.
    ASSERT_TRUE(sway.command("output HEADLESS-1 mode --custom 1024x768@60Hz"));
    ASSERT_TRUE(proc::WaitUntil(
        [&] {
            return rig.driver->currentMode() == CurrentDisplayMode{1024, 768, 32, 60};
        },
        std::chrono::seconds(5)));
    const DisplayConfiguration at1024 = rig.driver->captureConfiguration();
    EXPECT_EQ(rig.driver->changeMode(start), DisplayChangeResult::Successful);
    EXPECT_EQ(sway.swaymsgMode("HEADLESS-1"), "1280x720@60000");
    EXPECT_EQ(rig.driver->restoreConfiguration(at1024), DisplayChangeResult::Successful);
    EXPECT_EQ(sway.swaymsgMode("HEADLESS-1"), "1024x768@60000");

    EXPECT_EQ(rig.real->homeFiles(), homeBefore);
    expectNoStoredDisplayConfiguration(rig.real->home());
}

TEST(WaylandKwin, ThePrimaryOutputsModeIsListedAppliedAndEveryOutputRestored)
{
    if (!wltools::PrivateKwin::installed())
        GTEST_SKIP() << "kwin_wayland is not installed (Debian: kwin-wayland)";
    wlrig::Rig rig = wlrig::kwin(2);
    ASSERT_TRUE(rig) << rig.failure;
    const auto homeBefore = rig.real->homeFiles();

    FakeMessageBox boxes;
    DisplayModeCatalogue module(*rig.driver, boxes);
    FakeListControl list;
    module.FillModeList(list);
    ASSERT_EQ(list.items, (std::vector<std::string>{"1280 x 720, 32bit color, 60 Hz"}));
    EXPECT_EQ(module.GetCurrentMode(), 0);
    EXPECT_EQ(rig.driver->refreshMilliHz(module.DisplayModes[0]), 60000);
    const DisplayConfiguration captured = rig.driver->captureConfiguration();
    ASSERT_TRUE(captured.valid);

    // Each output has one mode here, so the switch is to the mode in force: KWin still applies
    // it, and the state read again holds it.
    boxes.answers = {MsgBoxResult::Ok, MsgBoxResult::Yes};
    module.ApplyDisplayMode(0);
    EXPECT_EQ(boxes.shown.size(), 2u); // the warning and "Keep current setting?"
    EXPECT_EQ(rig.driver->changeMode(module.DisplayModes[0]), DisplayChangeResult::Successful);
    EXPECT_EQ(rig.real->homeFiles(), homeBefore);

    // Another client turns the second output off (and KWin notes its scale in kwinrc); restore
    // turns it on where it was, in its place in the output order, and writes nothing.
    auto &kwin = static_cast<wltools::PrivateKwin &>(*rig.real);
    const std::string before = kwin.kscreenDoctor({"-o"});
    ASSERT_NE(before.find("Virtual-1 enabled"), std::string::npos) << before;
    kwin.kscreenDoctor({"output.Virtual-1.disable"});
    ASSERT_NE(kwin.kscreenDoctor({"-o"}).find("Virtual-1 disabled"), std::string::npos);
    const auto homeOff = rig.real->homeFiles();
    ASSERT_EQ(rig.driver->restoreConfiguration(captured), DisplayChangeResult::Successful);
    EXPECT_EQ(kwin.kscreenDoctor({"-o"}), before);
    EXPECT_EQ(rig.driver->captureConfiguration(), captured);

    EXPECT_EQ(rig.real->homeFiles(), homeOff);
    expectNoStoredDisplayConfiguration(rig.real->home());
}

TEST(WaylandWeston, TheModeInForceIsReadAndEverySwitchRefused)
{
    if (!wltools::PrivateWeston::installed())
        GTEST_SKIP() << "weston is not installed (Debian: weston)";
    wlrig::Rig rig = wlrig::weston();
    ASSERT_TRUE(rig) << rig.failure;
    EXPECT_FALSE(rig.driver->allowsModeChanges());

    FakeMessageBox boxes;
    DisplayModeCatalogue module(*rig.driver, boxes);
    FakeListControl list;
    module.FillModeList(list);
    ASSERT_EQ(list.items, (std::vector<std::string>{"1280 x 720, 32bit color, 60 Hz"}));
    EXPECT_EQ(module.GetCurrentMode(), 0);

    boxes.shown.clear();
    boxes.answers = {MsgBoxResult::Ok, MsgBoxResult::Yes};
    module.ApplyDisplayMode(0);
    EXPECT_EQ(boxes.shown,
              (std::vector<FakeMessageBox::Shown>{{WarnText, MsgBoxStyle::Information}}));
    EXPECT_EQ(rig.driver->changeMode(module.DisplayModes[0]), DisplayChangeResult::Refused);
    const DisplayConfiguration captured = rig.driver->captureConfiguration();
    EXPECT_TRUE(captured.valid);
    EXPECT_EQ(rig.driver->restoreConfiguration(captured), DisplayChangeResult::Refused);

    // Weston going away while the window is open: no modes, every change failed, no hang.
    rig.real.reset();
    EXPECT_TRUE(displaytest::EveryMode(*rig.driver).empty());
    EXPECT_EQ(rig.driver->currentMode(), CurrentDisplayMode{});
    EXPECT_EQ(rig.driver->changeMode(module.DisplayModes[0]), DisplayChangeResult::Failed);
}

} // namespace

// The Wayland display driver against a small fake compositor that offers what no real one here
// can: outputs with several modes, the wlroots and the KDE protocols, each answer a compositor
// can give, an output unplugged or a compositor gone or hung at a chosen moment.
#include "display_modes.h"
#include "every_mode.h"
#include "fake_list_control.h"
#include "fake_message_box.h"
#include "wayland_rigs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

using ::testing::ElementsAre;
using wlfake::Api;
using wlfake::Reply;

namespace
{

using Kind = WaylandDisplayDriver::Kind;

wlrig::Rig rigFor(Api api, std::vector<wlfake::Head> heads = wlrig::fakeHeads(2, 4))
{
    return api == Api::Wlroots ? wlrig::fakeWlroots(std::move(heads))
                               : wlrig::fakePlasma(std::move(heads));
}

class BothApis : public ::testing::TestWithParam<Api>
{
};
INSTANTIATE_TEST_SUITE_P(Fake, BothApis, ::testing::Values(Api::Wlroots, Api::Kde),
                         [](const auto &info) {
                             return info.param == Api::Wlroots ? "Wlroots" : "Plasma";
                         });

TEST_P(BothApis, ListsTheModesOfTheDeviceAndFindsTheModeInForce)
{
    auto heads = wlrig::fakeHeads(2, 4);
    heads[0].current = 2; // 1280x720 at 59.94 Hz, listed after the same size at 60 Hz
    wlrig::Rig rig = rigFor(GetParam(), heads);
    ASSERT_TRUE(rig) << rig.failure;
    EXPECT_EQ(rig.wayland().kind(), GetParam() == Api::Wlroots ? Kind::Wlroots : Kind::Plasma);
    EXPECT_TRUE(rig.driver->allowsModeChanges());

    FakeMessageBox boxes;
    DisplayModeCatalogue module(*rig.driver, boxes);
    FakeListControl list;
    module.FillModeList(list);
    EXPECT_THAT(list.items,
                ElementsAre("1920 x 1080, 32bit color, 60 Hz", "1280 x 720, 32bit color, 60 Hz",
                            "1280 x 720, 32bit color, 60 Hz", "1024 x 768, 32bit color, 75 Hz"));
    EXPECT_TRUE(boxes.shown.empty());
    // The four values match two records: the lower index wins, as the catalogue rules.
    EXPECT_EQ(module.GetCurrentMode(), 1);
    EXPECT_EQ(rig.driver->currentMode(), (CurrentDisplayMode{1280, 720, 32, 60}));
    std::vector<int64_t> exact;
    for (const ModeRecord &r : module.DisplayModes)
        exact.push_back(rig.driver->refreshMilliHz(r).value_or(-1));
    EXPECT_THAT(exact, ElementsAre(60000, 60000, 59940, 75029));
    EXPECT_EQ(rig.driver->refreshMilliHz(ModeRecord{}), std::nullopt);
}

TEST(WaylandDriverPlasma, TheDeviceIsTheOutputOfPriorityOne)
{
    auto heads = wlrig::fakeHeads(2, 1);
    heads[1].modes = {{800, 600, 60317}};
    wlrig::Rig rig = wlrig::fakePlasma(heads, {"HEAD-2", "HEAD-1"});
    ASSERT_TRUE(rig) << rig.failure;
    const std::vector<ModeRecord> records = displaytest::EveryMode(*rig.driver);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].dmPelsWidth, 800);
    EXPECT_EQ(rig.driver->currentMode(), (CurrentDisplayMode{800, 600, 32, 60}));
}

TEST_P(BothApis, ASwitchSendsTheListedModeAndARestorePutsBackEveryOutput)
{
    auto heads = wlrig::fakeHeads(2, 4);
    heads[1].transform = 1;
    heads[1].scale = 384; // 1.5
    wlrig::Rig rig = rigFor(GetParam(), heads);
    ASSERT_TRUE(rig) << rig.failure;
    const std::vector<wlfake::Head> start = rig.fake->heads();
    const DisplayConfiguration captured = rig.driver->captureConfiguration();
    ASSERT_TRUE(captured.valid);

    const std::vector<ModeRecord> records = displaytest::EveryMode(*rig.driver);
    ASSERT_EQ(records.size(), 4u);
    ASSERT_EQ(rig.driver->changeMode(records[3]), DisplayChangeResult::Successful);
    EXPECT_EQ(rig.fake->heads()[0].current, 3);
    EXPECT_EQ(rig.fake->heads()[1], start[1]);
    EXPECT_EQ(rig.driver->currentMode(), (CurrentDisplayMode{1024, 768, 32, 75}));

    const auto sent = rig.fake->configurations();
    ASSERT_EQ(sent.size(), 1u);
    if (GetParam() == Api::Kde) {
        // KDE's configurations name only what changes.
        EXPECT_THAT(sent[0], ElementsAre("mode HEAD-1 1024x768@75029", "apply"));
    } else {
        // wlroots' name every head, the others as they are.
        EXPECT_THAT(sent[0], ElementsAre("enable HEAD-1", "mode HEAD-1 1024x768@75029",
                                         "position HEAD-1 0,0", "transform HEAD-1 0",
                                         "scale HEAD-1 256", "enable HEAD-2",
                                         "mode HEAD-2 1920x1080@60000", "position HEAD-2 1920,0",
                                         "transform HEAD-2 1", "scale HEAD-2 384", "apply"));
    }

    // Another client switches the second output; restore brings every output back.
    rig.fake->setMode("HEAD-2", 1);
    ASSERT_EQ(rig.driver->restoreConfiguration(captured), DisplayChangeResult::Successful);
    EXPECT_EQ(rig.fake->heads(), start);
}

struct Refusal {
    const char *name;
    Api api;
    Reply reply;
    DisplayChangeResult result;
    size_t configurations; // how many the compositor received
};

void PrintTo(const Refusal &c, std::ostream *os)
{
    *os << c.name;
}

class Refusals : public ::testing::TestWithParam<Refusal>
{
};
INSTANTIATE_TEST_SUITE_P(
    Fake, Refusals,
    ::testing::Values(
        Refusal{"WlrootsFails", Api::Wlroots, Reply::Fail, DisplayChangeResult::Refused, 1},
        Refusal{"PlasmaFails", Api::Kde, Reply::Fail, DisplayChangeResult::Refused, 1},
        // sway can change part of it and then fail: the state from before is sent back.
        Refusal{"WlrootsFailsHalfway", Api::Wlroots, Reply::FailHalfway,
                DisplayChangeResult::Refused, 2},
        // KWin can answer `applied` for what it ignored: the state read again tells.
        Refusal{"PlasmaIgnoresIt", Api::Kde, Reply::SucceedIgnored, DisplayChangeResult::Refused,
                1},
        // Cancelled as the outputs changed: made once more from the new state.
        Refusal{"WlrootsCancels", Api::Wlroots, Reply::Cancel, DisplayChangeResult::Refused, 2},
        Refusal{"WlrootsNeverAnswers", Api::Wlroots, Reply::Silent, DisplayChangeResult::Failed,
                1}),
    [](const auto &info) { return info.param.name; });

TEST_P(Refusals, EndInAFailureWithTheDisplayAsItWas)
{
    const Refusal &c = GetParam();
    wlrig::Rig rig = rigFor(c.api);
    ASSERT_TRUE(rig) << rig.failure;
    const std::vector<wlfake::Head> start = rig.fake->heads();
    FakeMessageBox boxes;
    DisplayModeCatalogue module(*rig.driver, boxes);
    FakeListControl list;
    module.FillModeList(list);
    ASSERT_EQ(module.GetCurrentMode(), 0);

    rig.fake->reply(c.reply);
    EXPECT_EQ(rig.driver->changeMode(module.DisplayModes[3]), c.result);
    EXPECT_EQ(rig.fake->configurations().size(), c.configurations);
    EXPECT_EQ(rig.fake->heads(), start);
    EXPECT_EQ(rig.driver->currentMode(), (CurrentDisplayMode{1920, 1080, 32, 60}));

    if (c.reply == Reply::Silent)
        return; // once is enough to wait for the limit
    // Through the catalogue: the warning, then nothing more.
    boxes.shown.clear();
    module.ApplyDisplayMode(3);
    EXPECT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(module.GetCurrentMode(), 0);
}

TEST_P(BothApis, AnOutputUnpluggedSinceTheListingIsABadModeAndNothingIsSent)
{
    wlrig::Rig rig = rigFor(GetParam());
    ASSERT_TRUE(rig) << rig.failure;
    const std::vector<ModeRecord> records = displaytest::EveryMode(*rig.driver);
    ASSERT_EQ(records.size(), 4u);
    const DisplayConfiguration captured = rig.driver->captureConfiguration();

    rig.fake->unplug("HEAD-1");
    EXPECT_EQ(rig.driver->changeMode(records[1]), DisplayChangeResult::BadMode);
    EXPECT_EQ(rig.driver->changeMode(ModeRecord{}), DisplayChangeResult::BadMode);
    EXPECT_TRUE(rig.fake->configurations().empty());
    // The other output becomes the device.
    EXPECT_EQ(displaytest::EveryMode(*rig.driver).size(), 4u);
    // What is left of the capture is put back.
    EXPECT_EQ(rig.driver->restoreConfiguration(captured), DisplayChangeResult::Successful);
}

TEST_P(BothApis, ACompositorThatGoesAwayLeavesNoModesAndFailsEveryChange)
{
    wlrig::Rig rig = rigFor(GetParam());
    ASSERT_TRUE(rig) << rig.failure;
    const std::vector<ModeRecord> records = displaytest::EveryMode(*rig.driver);
    const DisplayConfiguration captured = rig.driver->captureConfiguration();
    rig.fake->stop();

    ModeRecord r;
    EXPECT_FALSE(rig.driver->enumerateMode(0, r));
    EXPECT_EQ(rig.driver->currentMode(), CurrentDisplayMode{});
    EXPECT_EQ(rig.driver->changeMode(records[1]), DisplayChangeResult::Failed);
    EXPECT_FALSE(rig.driver->captureConfiguration().valid);
    EXPECT_EQ(rig.driver->restoreConfiguration(captured), DisplayChangeResult::Failed);
    EXPECT_FALSE(rig.wayland().isUsable());
    EXPECT_TRUE(rig.driver->allowsModeChanges()); // no display at all: its changes fail instead

    FakeMessageBox boxes;
    DisplayModeCatalogue module(*rig.driver, boxes);
    FakeListControl list;
    module.FillModeList(list);
    EXPECT_TRUE(list.items.empty());
    EXPECT_EQ(module.GetCurrentMode(), -1);
}

TEST(WaylandDriverWlroots, AHungCompositorIsNotWaitedForWithoutEnd)
{
    wlrig::Rig rig = wlrig::fakeWlroots();
    ASSERT_TRUE(rig) << rig.failure;
    const std::vector<ModeRecord> records = displaytest::EveryMode(*rig.driver);
    rig.fake->freeze();
    // Readings answer from the last state the compositor sent; a change fails at its limit.
    EXPECT_EQ(displaytest::EveryMode(*rig.driver).size(), records.size());
    EXPECT_EQ(rig.driver->currentMode(), (CurrentDisplayMode{1920, 1080, 32, 60}));
    EXPECT_EQ(rig.driver->changeMode(records[1]), DisplayChangeResult::Failed);
    rig.fake->thaw();
    EXPECT_EQ(rig.driver->changeMode(records[1]), DisplayChangeResult::Successful);
}

TEST(WaylandDriverWlroots, AHeadOnACustomModeListsThatModeAndSwitchesToIt)
{
    auto heads = wlrig::fakeHeads(1, 0);
    heads[0].custom = wlfake::Mode{1280, 720, 60000};
    wlrig::Rig rig = wlrig::fakeWlroots(heads);
    ASSERT_TRUE(rig) << rig.failure;
    const std::vector<ModeRecord> records = displaytest::EveryMode(*rig.driver);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(rig.driver->currentMode(), (CurrentDisplayMode{1280, 720, 32, 60}));
    EXPECT_EQ(rig.driver->changeMode(records[0]), DisplayChangeResult::Successful);
    const auto sent = rig.fake->configurations();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][1], "custom_mode HEAD-1 1280x720@60000");
}

TEST(WaylandDriverOpening, FollowsWaylandDisplayAndLeavesTheToolkitsSocketAlone)
{
    wlfake::FakeCompositor fake(Api::Wlroots, wlrig::fakeHeads(1, 2));
    ASSERT_TRUE(fake.started());
    const char *saved[] = {"WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "WAYLAND_SOCKET"};
    std::vector<std::optional<std::string>> before;
    for (const char *name : saved)
        before.push_back(std::getenv(name) ? std::optional<std::string>(std::getenv(name))
                                           : std::nullopt);

    unsetenv("WAYLAND_DISPLAY");
    EXPECT_EQ(OpenWaylandDisplayDriver(), nullptr); // not a Wayland session
    setenv("XDG_RUNTIME_DIR", fake.runtimeDir().c_str(), 1);
    setenv("WAYLAND_DISPLAY", fake.socketName().c_str(), 1);
    setenv("WAYLAND_SOCKET", "987", 1); // a descriptor handed to the toolkit, not to us
    {
        auto driver = OpenWaylandDisplayDriver();
        ASSERT_NE(driver, nullptr);
        ModeRecord r;
        EXPECT_TRUE(driver->enumerateMode(0, r));
        EXPECT_STREQ(std::getenv("WAYLAND_SOCKET"), "987");
    }
    EXPECT_EQ(OpenWaylandDisplayDriver("hl-nobody-listens"), nullptr);

    for (size_t i = 0; i < before.size(); ++i)
        if (before[i])
            setenv(saved[i], before[i]->c_str(), 1);
        else
            unsetenv(saved[i]);
}

} // namespace

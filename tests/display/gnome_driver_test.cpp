// The GNOME driver against the fake display configuration, for what real mutter here cannot
// show: several monitors, ids that read alike, error answers, a stale serial, a policy, a mutter
// that hangs or goes, a bus that dies. The fake logs every apply, so each test also sees that the
// temporary method alone was ever sent.
#include "display_driver_gnome_qt.h"
#include "display_modes.h"
#include "fake_list_control.h"
#include "fake_message_box.h"
#include "gnome_test_tools.h"

#include <gtest/gtest.h>

namespace
{

using namespace gnometest;

// DP-1 (primary) with two 1024x768 modes that both read 60 Hz, beside HDMI-1 on its right.
const char *TwoMonitors = R"({
  "monitors": [
    {"connector": "DP-1", "modes": [
      {"id": "1920x1080@60.000", "width": 1920, "height": 1080, "refresh": 60.0,
       "current": true},
      {"id": "1024x768@60.004", "width": 1024, "height": 768, "refresh": 60.0038},
      {"id": "1024x768@59.940", "width": 1024, "height": 768, "refresh": 59.94},
      {"id": "800x600@75.000", "width": 800, "height": 600, "refresh": 75.0}]},
    {"connector": "HDMI-1", "modes": [
      {"id": "1280x1024@60.020", "width": 1280, "height": 1024, "refresh": 60.0197,
       "current": true}]}],
  "logical": [
    {"x": 0, "y": 0, "scale": 1.0, "primary": true, "monitors": ["DP-1"]},
    {"x": 1920, "y": 0, "scale": 1.0, "primary": false, "monitors": ["HDMI-1"]}],
  "serial": 5, "bump": true})";

// The layout of TwoMonitors as the fake logs it: position, scale after the @, a * on the primary,
// then connector=mode. An apply puts "method=1 serial=N " before it.
const std::string InForce = "0,0@1/0*:DP-1=1920x1080@60.000 1920,0@1/0:HDMI-1=1280x1024@60.020";

// Each test gets a bus of its own with a fake mutter on it, scripted with TwoMonitors. A test
// opens the driver, lists the modes, scripts the trouble it wants, and then checks both the
// driver's answer and what the fake logged.
class GnomeDriverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, so no test runs against a bus or a
        // fake that did not come up.
        ASSERT_TRUE(session.started());
        ASSERT_TRUE(fake.started());
        ASSERT_TRUE(fake.script(TwoMonitors));
    }
    void TearDown() override
    {
        // rfind with position 0 can only match at the start, so this checks the prefix. It runs
        // after every test, including those that expect a failure.
        for (const std::string &apply : fake.applies())
            EXPECT_EQ(apply.rfind("method=1 ", 0), 0u) << apply;
    }

    // Called by each test rather than in SetUp, so that a test can script the fake before the
    // driver first reads it. The 32 is the depth its records and current mode carry.
    std::unique_ptr<GnomeDisplayDriver> open()
    {
        return std::make_unique<GnomeDisplayDriver>(session.connect(), 32);
    }

    // Reads the modes through a catalogue, as the program does, and drops the texts. The records
    // are returned by value and outlive the catalogue, so tests can keep them while the fake's
    // state changes and then ask for a mode from an old listing.
    std::vector<ModeRecord> listing(DisplayPort &port)
    {
        DisplayModeCatalogue catalogue(port, boxes);
        std::vector<std::string> texts;
        catalogue.ListDisplayModes(texts);
        return catalogue.DisplayModes;
    }

    // The order matters: the fake is built from the session, so the session is declared first.
    // Destruction runs in reverse, which takes the fake down before its bus.
    PrivateSession session;
    FakeDisplayConfig fake{session};
    FakeMessageBox boxes;
};

TEST_F(GnomeDriverTest, ModesThatReadAlikeSwitchToExactlyTheOnePicked)
{
    auto driver = open();
    const std::vector<ModeRecord> modes = listing(*driver);
    ASSERT_EQ(modes.size(), 4u);
    // Both records show 1024x768 at 60 Hz. Only the mode behind each one differs, and
    // refreshMilliHz reads its exact rate: 60.0038 Hz becomes 60004, 59.94 Hz becomes 59940.
    EXPECT_EQ(modes[1].dmDisplayFrequency, 60);
    EXPECT_EQ(modes[2].dmDisplayFrequency, 60);
    EXPECT_EQ(driver->refreshMilliHz(modes[1]), 60004);
    EXPECT_EQ(driver->refreshMilliHz(modes[2]), 59940);

    ASSERT_EQ(driver->changeMode(modes[2]), DisplayChangeResult::Successful);
    // The serial just read, the other monitor kept beside the new width.
    EXPECT_EQ(fake.applies(), (std::vector<std::string>{
                                  "method=1 serial=5 0,0@1/0*:DP-1=1024x768@59.940 "
                                  "1024,0@1/0:HDMI-1=1280x1024@60.020"}));
}

TEST_F(GnomeDriverTest, AStaleSerialIsReadAgainOnceAndThenGivenUp)
{
    auto driver = open();
    const std::vector<ModeRecord> modes = listing(*driver);
    // A script changes only the keys it names, so the monitors stay as they were. One stale answer
    // costs one retry: the apply with serial 5 is turned down, the state is read again, and the
    // second apply carries serial 6. The fake logs both.
    fake.script(R"({"stale": 1})");
    EXPECT_EQ(driver->changeMode(modes[3]), DisplayChangeResult::Successful);
    std::vector<std::string> applies = fake.applies();
    ASSERT_EQ(applies.size(), 2u);
    EXPECT_EQ(applies[0].rfind("method=1 serial=5 ", 0), 0u) << applies[0];
    EXPECT_EQ(applies[1].rfind("method=1 serial=6 ", 0), 0u) << applies[1];

    // Two stale answers use up the first try and its single retry, so the log grows from two
    // entries to four and the switch fails. The mode in force is still 800x600 at 75 Hz, from the
    // switch above.
    fake.script(R"({"stale": 2})");
    EXPECT_EQ(driver->changeMode(modes[0]), DisplayChangeResult::Failed);
    EXPECT_EQ(fake.applies().size(), 4u);
    EXPECT_EQ(driver->currentMode(), CurrentDisplayMode(800, 600, 32, 75));
}

TEST_F(GnomeDriverTest, MuttersRefusalsEndInTheCataloguesFailure)
{
    auto driver = open();
    const std::vector<ModeRecord> modes = listing(*driver);
    // The mode asked for is in the listing and passes the driver's own check, so each result comes
    // from the fake's error. Each script holds one error for the next apply, and the message
    // decides between a bad mode and a refusal.
    const struct {
        const char *script;
        DisplayChangeResult result;
    } cases[] = {
        {R"({"errors": [{"name": "org.freedesktop.DBus.Error.InvalidArgs",
                         "message": "Invalid mode '1024x768@60.004' specified"}]})",
         DisplayChangeResult::BadMode},
        {R"({"errors": [{"name": "org.freedesktop.DBus.Error.InvalidArgs",
                         "message": "Scale 1 not valid for resolution 1024x768"}]})",
         DisplayChangeResult::Refused},
        {R"({"errors": [{"name": "org.freedesktop.DBus.Error.AccessDenied",
                         "message": "Monitor configuration via D-Bus is disabled"}]})",
         DisplayChangeResult::Refused},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.script);
        ASSERT_TRUE(fake.script(c.script));
        EXPECT_EQ(driver->changeMode(modes[1]), c.result);
        EXPECT_EQ(driver->currentMode(), CurrentDisplayMode(1920, 1080, 32, 60));
    }

    // Through the catalogue: the warning, then nothing.
    DisplayModeCatalogue catalogue(*driver, boxes);
    FakeListControl list;
    catalogue.FillModeList(list);
    fake.script(cases[0].script);
    // Cleared so that the count below covers ApplyDisplayMode alone.
    boxes.shown.clear();
    catalogue.ApplyDisplayMode(1);
    EXPECT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(catalogue.GetCurrentMode(), 0);
}

TEST_F(GnomeDriverTest, APolicyThatForbidsChangesRefusesThemWithoutAsking)
{
    // Set before the driver opens, so it starts out under the policy. Listing and capturing still
    // work; only a switch or a restore is refused, and the empty log shows that the driver itself
    // refused it.
    fake.script(R"({"allowed": false})");
    auto driver = open();
    EXPECT_FALSE(driver->allowsModeChanges());
    const std::vector<ModeRecord> modes = listing(*driver);
    ASSERT_EQ(modes.size(), 4u);
    EXPECT_EQ(driver->changeMode(modes[1]), DisplayChangeResult::Refused);
    const DisplayConfiguration captured = driver->captureConfiguration();
    ASSERT_TRUE(captured.valid);
    EXPECT_EQ(driver->restoreConfiguration(captured), DisplayChangeResult::Refused);
    EXPECT_TRUE(fake.applies().empty());
}

TEST_F(GnomeDriverTest, AMonitorUnpluggedSinceTheListingIsABadModeAndNothingIsSent)
{
    auto driver = open();
    const std::vector<ModeRecord> modes = listing(*driver);
    const DisplayConfiguration captured = driver->captureConfiguration();
    // Replaces both monitors and logical monitors: DP-1 is gone and HDMI-1 has become the primary.
    // The old records and the captured layout still name DP-1, so the driver must check them
    // against the state as it is now before it sends anything.
    fake.script(R"({"monitors": [{"connector": "HDMI-1", "modes": [
        {"id": "1280x1024@60.020", "width": 1280, "height": 1024, "refresh": 60.0197,
         "current": true}]}],
      "logical": [{"x": 0, "y": 0, "scale": 1.0, "primary": true, "monitors": ["HDMI-1"]}]})");
    EXPECT_EQ(driver->changeMode(modes[1]), DisplayChangeResult::BadMode);
    EXPECT_EQ(driver->restoreConfiguration(captured), DisplayChangeResult::BadMode);
    EXPECT_TRUE(fake.applies().empty());
    // The list follows: the monitor left is the device now.
    EXPECT_EQ(listing(*driver).size(), 1u);
}

TEST_F(GnomeDriverTest, ARestoreSendsTheCapturedLayoutBack)
{
    auto driver = open();
    const std::vector<ModeRecord> modes = listing(*driver);
    const DisplayConfiguration captured = driver->captureConfiguration();
    ASSERT_EQ(driver->changeMode(modes[3]), DisplayChangeResult::Successful);
    ASSERT_EQ(driver->restoreConfiguration(captured), DisplayChangeResult::Successful);
    const std::vector<std::string> applies = fake.applies();
    ASSERT_EQ(applies.size(), 2u);
    // The capture was taken at serial 5, but the switch in between raised it. The restore must
    // send the serial in force now, 6, with the old layout.
    EXPECT_EQ(applies[1], "method=1 serial=6 " + InForce);
    // Equal although the serial has moved on since the capture: two configurations compare by
    // layout, not by serial.
    EXPECT_EQ(driver->captureConfiguration(), captured);
}

TEST_F(GnomeDriverTest, AMutterThatHangsHoldsNoCallPastItsLimit)
{
    auto driver = open();
    const std::vector<ModeRecord> modes = listing(*driver);
    fake.pause();
    // The readings stand in for a mutter too slow to answer; the switch gives up.
    EXPECT_EQ(listing(*driver), modes);
    EXPECT_EQ(driver->currentMode(), CurrentDisplayMode(1920, 1080, 32, 60));
    // A switch needs a live answer, so it cannot fall back on the last reading as the listing
    // does. Once the fake resumes, the same driver and the same record work again without
    // reopening.
    EXPECT_EQ(driver->changeMode(modes[1]), DisplayChangeResult::Failed);
    fake.resume();
    EXPECT_EQ(driver->changeMode(modes[1]), DisplayChangeResult::Successful);

    // Opened while mutter hangs: nothing to show, nothing held.
    fake.pause();
    // This driver has no earlier reading to fall back on, so it is unusable and lists nothing,
    // where the one opened before the pause still listed its four modes.
    GnomeDisplayDriver late(session.connect(), 32, {200, 50, 300});
    EXPECT_FALSE(late.isUsable());
    EXPECT_TRUE(listing(late).empty());
    fake.resume();
}

TEST_F(GnomeDriverTest, MutterOrTheBusGoingAwayLeavesNoDisplayAndNoCrash)
{
    auto driver = open();
    const std::vector<ModeRecord> modes = listing(*driver);
    const DisplayConfiguration captured = driver->captureConfiguration();
    // Unlike a hang, a mutter that has left the bus takes the last reading with it: the list is
    // empty and the current mode is the default one. The switch and the restore report Failed, not
    // BadMode, since there is no state to check them against.
    fake.stop();
    EXPECT_TRUE(listing(*driver).empty());
    EXPECT_EQ(driver->currentMode(), CurrentDisplayMode{});
    EXPECT_EQ(driver->changeMode(modes[1]), DisplayChangeResult::Failed);
    EXPECT_EQ(driver->restoreConfiguration(captured), DisplayChangeResult::Failed);

    // A second fake on the same bus starts without the first one's script, so it is given
    // TwoMonitors again. The driver is the one opened at the start.
    auto other = std::make_unique<FakeDisplayConfig>(session);
    ASSERT_TRUE(other->started());
    other->script(TwoMonitors);
    EXPECT_EQ(listing(*driver).size(), 4u) << "a mutter that comes back is read again";

    // Now the driver's connection itself is dead, not just the service behind it. The calls must
    // still return: an empty list, Failed, and a capture marked invalid.
    session.killBus();
    EXPECT_TRUE(listing(*driver).empty());
    EXPECT_EQ(driver->changeMode(modes[1]), DisplayChangeResult::Failed);
    EXPECT_FALSE(driver->captureConfiguration().valid);
}

} // namespace

// The GNOME driver's decisions over mutter's state, without a bus: which monitor is the device,
// what it lists, and what a switch sends back.
#include "gnome_display_config.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using namespace gnome;

// The rate goes in unrounded, as mutter reports it, so the tests exercise the driver's own
// rounding. A mode supports scale 1.0 alone unless the caller passes more, which is what makes a
// scale of 2 impossible for most modes here.
Mode M(const std::string &id, int32_t w, int32_t h, double hz, bool current = false,
       std::vector<double> scales = {1.0})
{
    Mode m;
    m.id = id;
    m.widthPx = w;
    m.heightPx = h;
    m.refreshHz = hz;
    m.current = current;
    m.supportedScales = std::move(scales);
    return m;
}

// Vendor, product and serial are the same for every monitor, so the connector alone tells two of
// them apart.
MonitorIdentity Identity(const std::string &connector)
{
    return {connector, "ACME", "Panel", "1"};
}

// DP-1 (primary, 1920x1080) at 0,0 with HDMI-1 (1280x1024) on its right and DP-2 (1024x768)
// below it.
State ThreeMonitors()
{
    State s;
    s.serial = 9;
    // HDMI-1 comes first both here and among the logical monitors, so a driver that simply took
    // the first monitor would not land on the primary, DP-1.
    s.monitors = {{Identity("HDMI-1"), {M("1280x1024@60.020", 1280, 1024, 60.0197, true)}},
                  {Identity("DP-1"),
                   {M("1920x1080@60.000", 1920, 1080, 60.0, true, {1.0, 2.0}),
                    M("1280x720@59.855", 1280, 720, 59.855125),
                    M("1024x768@74.900", 1024, 768, 74.9, false, {1.0})}},
                  {Identity("DP-2"), {M("1024x768@60.004", 1024, 768, 60.0038, true)}}};
    // The tests below change these entries by index: 0 is HDMI-1, 1 is DP-1 and 2 is DP-2. Keep
    // the order when adding a monitor.
    s.logicalMonitors = {{1920, 0, 1, 0, false, {Identity("HDMI-1")}},
                         {0, 0, 1, 0, true, {Identity("DP-1")}},
                         {0, 1080, 1, 0, false, {Identity("DP-2")}}};
    return s;
}

TEST(GnomeState, TheDeviceIsThePrimaryLogicalMonitorsMonitorElseTheFirstLitOne)
{
    State s = ThreeMonitors();
    ASSERT_NE(currentDevice(s), nullptr);
    EXPECT_EQ(currentDevice(s)->identity.connector, "DP-1");
    // With no primary left, the choice falls to the first logical monitor, HDMI-1.
    s.logicalMonitors[1].primary = false;
    EXPECT_EQ(currentDevice(s)->identity.connector, "HDMI-1");
    // The monitors are still plugged in, but none is lit: there is no device, so the list is empty
    // and the current values are the default ones.
    s.logicalMonitors.clear();
    EXPECT_EQ(currentDevice(s), nullptr);
    EXPECT_TRUE(listModes(s, 32).empty());
    EXPECT_EQ(currentValues(s, 32), CurrentDisplayMode{});
}

TEST(GnomeState, TheDevicesModesAreListedInMuttersOrderWithWholeHertzAndTheirIds)
{
    const State s = ThreeMonitors();
    // The state holds no colour depth; the caller passes it in, and it comes back in each record,
    // here as 24.
    const std::vector<ModeRecord> records = listModes(s, 24);
    ASSERT_EQ(records.size(), 3u);
    const struct {
        int32_t w, h, hz;
        const char *id;
    } expected[] = {{1920, 1080, 60, "1920x1080@60.000"},
                    {1280, 720, 60, "1280x720@59.855"},
                    {1024, 768, 75, "1024x768@74.900"}};
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(expected[i].id);
        EXPECT_EQ(records[i].dmSize, ModeRecordSize);
        EXPECT_EQ(records[i].dmPelsWidth, expected[i].w);
        EXPECT_EQ(records[i].dmPelsHeight, expected[i].h);
        EXPECT_EQ(records[i].dmBitsPerPel, 24);
        EXPECT_EQ(records[i].dmDisplayFrequency, expected[i].hz);
        // Whole hertz lose the exact rate (59.855 reads as 60, 74.9 as 75), so each record must
        // lead back to the connector and mode id it came from.
        ASSERT_NE(listedMode(records[i]), nullptr);
        EXPECT_EQ(listedMode(records[i])->connector, "DP-1");
        EXPECT_EQ(listedMode(records[i])->modeId, expected[i].id);
    }
    EXPECT_EQ(currentValues(s, 24), CurrentDisplayMode(1920, 1080, 24, 60));
}

TEST(GnomeState, RatesMutterDoesNotKnowAreTheHardwareDefault)
{
    // NaN fails every ordered comparison, so a check that only looks for rates too low or too high
    // would let it through.
    for (double hz : {0.0, -5.0, std::nan(""), 1e9})
        EXPECT_EQ(wholeHz(hz), 0) << hz;
    // A half rounds up: 59.5 gives 60, while 85.0241 goes down to 85.
    EXPECT_EQ(wholeHz(59.5), 60);
    EXPECT_EQ(wholeHz(85.0241), 85);
}

TEST(GnomeSwitch, OnlyTheDevicesModeChangesAndTheLayoutKeepsItsShape)
{
    const State s = ThreeMonitors();
    const SwitchPlan plan = planSwitch(s, {"DP-1", "1280x720@59.855", 59.855125});
    ASSERT_EQ(plan.result, DisplayChangeResult::Successful);
    // The monitor on the right moves in by 640, the one below up by 360; all else as it was.
    const Layout expected = {{1280, 0, 1, 0, false, {{"HDMI-1", "1280x1024@60.020"}}},
                             {0, 0, 1, 0, true, {{"DP-1", "1280x720@59.855"}}},
                             {0, 720, 1, 0, false, {{"DP-2", "1024x768@60.004"}}}};
    EXPECT_EQ(plan.layout, expected);
    // The plan is a layout of its own: the state it was made from still has HDMI-1 at 1920.
    EXPECT_EQ(layoutInForce(s)[0].xPx, 1920);
}

TEST(GnomeSwitch, AScaleTheNewModeCannotShowGivesWayToItsPreferredOne)
{
    State s = ThreeMonitors();
    s.logicalMonitors[1].scale = 2;
    s.logicalMonitors[0].xPx = 960; // logical layout: 1920 / 2
    const SwitchPlan plan = planSwitch(s, {"DP-1", "1024x768@74.900", 74.9});
    ASSERT_EQ(plan.result, DisplayChangeResult::Successful);
    EXPECT_EQ(plan.layout[1].scale, 1.0);
    EXPECT_EQ(plan.layout[0].xPx, 1024); // 960 wide before, 1024 now
    // In a physical layout positions count pixels whatever the scale, so DP-1 is 1920 wide before
    // the switch and the neighbour starts there. It ends at 1024 just the same.
    s.layoutMode = LayoutPhysical;
    s.logicalMonitors[0].xPx = 1920;
    EXPECT_EQ(planSwitch(s, {"DP-1", "1024x768@74.900", 74.9}).layout[0].xPx, 1024);
}

TEST(GnomeSwitch, AMonitorOrModeGoneSinceTheListingIsABadModeAndAnUnlitOneIsRefused)
{
    State s = ThreeMonitors();
    EXPECT_EQ(planSwitch(s, {"DP-9", "1280x720@59.855", 60}).result, DisplayChangeResult::BadMode);
    // DP-1 does have a 1280x720 mode, but under another id: modes are matched by id, not by size
    // and a similar rate.
    EXPECT_EQ(planSwitch(s, {"DP-1", "1280x720@60.000", 60}).result, DisplayChangeResult::BadMode);
    s.logicalMonitors.pop_back(); // DP-2 still plugged in, but off
    EXPECT_EQ(planSwitch(s, {"DP-2", "1024x768@60.004", 60}).result, DisplayChangeResult::Refused);

    const Layout captured = layoutInForce(ThreeMonitors());
    EXPECT_EQ(checkLayout(ThreeMonitors(), captured), DisplayChangeResult::Successful);
    // Only the monitor list loses DP-2; the captured layout still names it, and that is enough to
    // make the layout a bad mode. An empty layout is one too.
    State unplugged = ThreeMonitors();
    unplugged.monitors.pop_back();
    EXPECT_EQ(checkLayout(unplugged, captured), DisplayChangeResult::BadMode);
    EXPECT_EQ(checkLayout(ThreeMonitors(), {}), DisplayChangeResult::BadMode);
}

TEST(GnomeAnswers, MuttersErrorsAreToldApartFromTheBussOwn)
{
    const std::string e = "org.freedesktop.DBus.Error.";
    // The error name does not settle the answer: AccessDenied is either stale or refused, and
    // InvalidArgs either a bad mode or refused, depending on the message. The bus's own errors and
    // an empty name count as failed, and a name from outside the bus's set as refused.
    const struct {
        std::string name, message;
        Answer answer;
    } cases[] = {
        {e + "AccessDenied", "The requested configuration is based on stale information",
         Answer::Stale},
        {e + "AccessDenied", "Monitor configuration via D-Bus is disabled", Answer::Refused},
        {e + "InvalidArgs", "Invalid mode '1023x768@60.000' specified", Answer::BadMode},
        {e + "InvalidArgs", "Invalid connector 'DUMMY9' specified", Answer::BadMode},
        {e + "InvalidArgs", "Scale 2 not valid for resolution 1024x768", Answer::Refused},
        {e + "InvalidArgs", "Logical monitors positions are offset", Answer::Refused},
        {e + "NoReply", "Did not receive a reply", Answer::Failed},
        {e + "ServiceUnknown", "The name is not activatable", Answer::Failed},
        {e + "Disconnected", "Not connected to D-Bus server", Answer::Failed},
        {"", "", Answer::Failed},
        {"org.gnome.Mutter.Error", "anything else", Answer::Refused},
    };
    for (const auto &c : cases)
        EXPECT_EQ(classifyError(c.name, c.message), c.answer) << c.name << ": " << c.message;
}

} // namespace

// The XRandR adapter against real X servers: the shared test server (Xorg with the dummy driver,
// or Xvfb), and private Xvfb servers for the faults. Every test that changes the shared server
// puts it back with the xrandr tool when it ends.
#include "display_driver_xrandr.h"
#include "display_modes.h"
#include "fake_list_control.h"
#include "fake_message_box.h"
#include "mode_arithmetic_xrandr.h"
#include "screen_plan_xrandr.h"
#include "x_test_env.h"
#include "x_test_tools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sys/stat.h>

// Last: its macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>

namespace
{

using xtools::run;

// What the driver's token of a record it listed says.
xrandr::ListedMode listed(const ModeRecord &r)
{
    // A record whose token is of another kind gives a null pointer here. The empty ListedMode
    // returned in its place lets callers compare ids and outputs without a null check of their
    // own.
    const xrandr::ListedMode *mode = xrandr::listedMode(r);
    return mode ? *mode : xrandr::ListedMode{};
}
uint64_t modeIdOf(const ModeRecord &r)
{
    return listed(r).timing.id;
}

// A macro, since GTEST_SKIP only leaves the function it is written in.
#define REQUIRE_SWITCHING()                                                                        \
    if (!xtest::CanSwitchModes())                                                                  \
    GTEST_SKIP() << "the test server is Xvfb (not root), whose one mode cannot be switched"

// The 0x form makes xrandr's --mode read its argument as a mode id and not as a name, so one exact
// mode is chosen even where several share a name such as 1024x768.
std::string hex(uint64_t id)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(id));
    return buf;
}

// Null means the output has no mode in force, as when it is switched off. The result points into
// o.modes, so it must not outlive the query it came from.
const xtools::Mode *currentModeOf(const xtools::Output &o)
{
    for (const xtools::Mode &m : o.modes)
        if (m.current)
            return &m;
    return nullptr;
}

// States the catalogue's text rules a second time, from what xrandr reports, so the driver's
// values and the catalogue's wording are checked together. The exact depths 4 and 8 must be tested
// before the range up to 24. For example, 1024 by 768 at 32 bits and 59.94 Hz gives "1024 x 768,
// 32bit color, 60 Hz".
std::string expectedText(const xtools::Mode &m, int bpp)
{
    // Rounds before the test for the hardware default, so a rate of 1.4 counts as 1 and gets no
    // number.
    const long hz = std::lround(m.refreshHz);
    return std::to_string(m.widthPx) + " x " + std::to_string(m.heightPx) + ", " +
           (bpp == 4    ? "16 colors"
            : bpp == 8  ? "256 colors"
            : bpp <= 24 ? "24bit color"
                        : "32bit color") +
           (hz <= 1 ? std::string(", (Hardware default)") : ", " + std::to_string(hz) + " Hz");
}

// The driver on a server and the catalogue over it, with the fakes the catalogue talks to: what
// every test of the driver starts from. Made where the test needs it, after what it changes on the
// server first.
struct Catalogue {
    explicit Catalogue(const std::string &display = {}) : driver(display) {}
    // Lists the modes as the catalogue's own routine does.
    Catalogue &listModes()
    {
        module.ListDisplayModes(texts);
        return *this;
    }
    // Fills the mode list as the main window does.
    Catalogue &fillList()
    {
        module.FillModeList(list);
        return *this;
    }

    // The order of these members matters: module is built from driver and boxes, so both must be
    // declared before it. They are also destroyed after it.
    XrandrDisplayDriver driver;
    FakeMessageBox boxes;
    DisplayModeCatalogue module{driver, boxes};
    std::vector<std::string> texts;
    FakeListControl list;
};

// Notes the server's mode and screen size before a test and puts them back after it, so the tests
// can share one server in any order. The state is read and restored through the xrandr tool and
// not through the driver under test, so a fault in the driver cannot hide itself.
class XrandrServerTest : public ::testing::Test
{
protected:
    // A skip or failed assertion here keeps the test body from running, but TearDown still runs.
    // The members filled in so far therefore tell TearDown how far the set-up got.
    void SetUp() override
    {
        const auto d = xtest::Display();
        if (!d)
            GTEST_SKIP() << "no test X server: HOSTLENS_TEST_DISPLAY is not set";
        display = *d;
        const auto server = xtools::query(display);
        ASSERT_TRUE(server) << "xrandr cannot read " << display;
        const xtools::Output *device = server->device();
        ASSERT_NE(device, nullptr);
        outputName = device->name;
        const xtools::Mode *current = currentModeOf(*device);
        ASSERT_NE(current, nullptr);
        originalModeId = current->id;
        const auto screen = xtools::screenOf(display);
        ASSERT_TRUE(screen);
        originalScreen = *screen;
    }

    void TearDown() override
    {
        // Without a recorded mode there is nothing to go back to: SetUp stopped early and the test
        // body did not run.
        if (display.empty() || originalModeId == 0)
            return;
        const auto server = xtools::query(display);
        const xtools::Mode *current =
            server && server->device() ? currentModeOf(*server->device()) : nullptr;
        // The xrandr tool is called just when the mode or the screen differs from the start. A
        // failed query counts as a difference too, because an empty optional compares unequal to
        // originalScreen. Pixels and millimetres are both given, since the comparison covers both.
        if (!current || current->id != originalModeId ||
            xtools::screenOf(display) != originalScreen)
            run({"xrandr", "-d", display, "--fb",
                 std::to_string(originalScreen.widthPx) + "x" +
                     std::to_string(originalScreen.heightPx),
                 "--fbmm",
                 std::to_string(originalScreen.widthMm) + "x" +
                     std::to_string(originalScreen.heightMm),
                 "--output", outputName, "--mode", hex(originalModeId), "--pos", "0x0"});
        // This comes after the original mode is back, because the server refuses to take a mode
        // off an output that is using it. Within the loop, --delmode must precede --rmmode: a mode
        // that an output still lists cannot be destroyed.
        for (const std::string &name : addedModes) {
            run({"xrandr", "-d", display, "--delmode", outputName, name});
            run({"xrandr", "-d", display, "--rmmode", name});
        }
        EXPECT_EQ(xtools::screenOf(display), originalScreen) << "server not put back";
    }

    // Adds a mode (xrandr --newmode timing) to the device's output; its id, or 0.
    uint64_t addMode(const std::string &name, const std::vector<std::string> &timing)
    {
        // The timing is xrandr's modeline form: the pixel clock in MHz, four horizontal values,
        // four vertical values, then flags. --newmode creates the mode on the server alone; no
        // output offers it until --addmode. The server picks the id, so it is looked up by name in
        // a fresh query afterwards.
        std::vector<std::string> argv = {"xrandr", "-d", display, "--newmode", name};
        argv.insert(argv.end(), timing.begin(), timing.end());
        if (run(argv).exitCode != 0)
            return 0;
        // Noted as soon as the mode exists, before --addmode, so that TearDown removes it even if
        // attaching it to the output fails.
        addedModes.push_back(name);
        if (run({"xrandr", "-d", display, "--addmode", outputName, name}).exitCode != 0)
            return 0;
        const auto server = xtools::query(display);
        for (const xtools::Mode &m : server->device()->modes)
            if (m.name == name)
                return m.id;
        return 0;
    }

    // Searches the last listing, so list the modes first. The result is -1 when that listing lacks
    // the id, which is also how tests check that a mode has gone.
    int32_t indexOf(const DisplayModeCatalogue &module, uint64_t modeId)
    {
        for (size_t i = 0; i < module.DisplayModes.size(); ++i)
            if (modeIdOf(module.DisplayModes[i]) == modeId)
                return static_cast<int32_t>(i);
        return -1;
    }
    // Finds the first mode of this size whatever its rate. Where several rates share a size, the
    // index need not be that of the mode in force.
    int32_t indexOf(const DisplayModeCatalogue &module, int w, int h)
    {
        for (size_t i = 0; i < module.DisplayModes.size(); ++i)
            if (module.DisplayModes[i].dmPelsWidth == w && module.DisplayModes[i].dmPelsHeight == h)
                return static_cast<int32_t>(i);
        return -1;
    }
    // Asks the server anew at each call. 0 stands for no mode in force, which cannot be mistaken
    // for a mode because X gives no resource the id 0.
    uint64_t currentId()
    {
        const auto server = xtools::query(display);
        const xtools::Mode *m =
            server && server->device() ? currentModeOf(*server->device()) : nullptr;
        return m ? m->id : 0;
    }

    std::string display;
    std::string outputName;
    uint64_t originalModeId = 0;
    xtools::Screen originalScreen;
    std::vector<std::string> addedModes;
};

TEST_F(XrandrServerTest, CatalogueHoldsTheOutputsModesInTheServersOrder)
{
    Catalogue c(display);
    ASSERT_TRUE(c.driver.isUsable());
    EXPECT_TRUE(c.driver.allowsModeChanges());
    c.listModes();

    const auto server = xtools::query(display);
    const xtools::Output &device = *server->device();
    // Must stop the test on a mismatch, since the loop below uses one index for both lists and for
    // the texts.
    ASSERT_EQ(c.module.DisplayModes.size(), device.modes.size());
    ASSERT_FALSE(device.modes.empty());
    for (size_t i = 0; i < device.modes.size(); ++i) {
        SCOPED_TRACE(device.modes[i].name + " " + hex(device.modes[i].id));
        const ModeRecord &r = c.module.DisplayModes[i];
        EXPECT_EQ(modeIdOf(r), device.modes[i].id);
        EXPECT_EQ(listed(r).outputId, device.id);
        EXPECT_EQ(r.dmPelsWidth, device.modes[i].widthPx);
        EXPECT_EQ(r.dmPelsHeight, device.modes[i].heightPx);
        EXPECT_EQ(r.dmDisplayFrequency, std::lround(device.modes[i].refreshHz));
        // A RandR mode holds a size and a timing but no colour depth, so every record is expected
        // to carry the bits per pixel of the screen itself.
        EXPECT_EQ(r.dmBitsPerPel, originalScreen.bitsPerPixel);
        EXPECT_EQ(c.texts[i], expectedText(device.modes[i], originalScreen.bitsPerPixel));
    }
}

TEST_F(XrandrServerTest, APrimaryOutputThatIsNotConnectedLeavesTheFirstLitOne)
{
    // This snapshot is taken before the primary output changes. off and firstLit point into it, so
    // it has to stay alive to the end of the test.
    const auto server = xtools::query(display);
    const xtools::Output *off = nullptr;
    const xtools::Output *firstLit = nullptr;
    std::string primaryBefore;
    for (const xtools::Output &o : server->outputs) {
        if (!o.connected && !off)
            off = &o;
        if (o.connected && o.lit && !firstLit)
            firstLit = &o;
        if (o.primary)
            primaryBefore = o.name;
    }
    // Xvfb, for one, may offer no second output; without a disconnected one the case cannot be set
    // up.
    if (!off)
        GTEST_SKIP() << "the test server has no disconnected output";
    ASSERT_NE(firstLit, nullptr);
    ASSERT_EQ(run({"xrandr", "-d", display, "--output", off->name, "--primary"}).exitCode, 0);

    Catalogue c(display);
    c.listModes();
    const CurrentDisplayMode now = c.driver.currentMode();

    // The primary output goes back before the first assertion on the results: a failed ASSERT
    // would leave the function here, and TearDown restores the mode and the screen but not the
    // primary output.
    if (primaryBefore.empty())
        run({"xrandr", "-d", display, "--noprimary"});
    else
        run({"xrandr", "-d", display, "--output", primaryBefore, "--primary"});

    ASSERT_EQ(c.module.DisplayModes.size(), firstLit->modes.size());
    ASSERT_FALSE(c.module.DisplayModes.empty());
    EXPECT_EQ(listed(c.module.DisplayModes[0]).outputId, firstLit->id);
    ASSERT_NE(currentModeOf(*firstLit), nullptr);
    EXPECT_EQ(now.widthPx, currentModeOf(*firstLit)->widthPx);
}

TEST_F(XrandrServerTest, TheModeInForceIsFoundAndSelected)
{
    Catalogue c(display);
    c.fillList();

    const auto server = xtools::query(display);
    const xtools::Mode &now = *currentModeOf(*server->device());
    const CurrentDisplayMode expected{now.widthPx, now.heightPx, originalScreen.bitsPerPixel,
                                      static_cast<int32_t>(std::lround(now.refreshHz))};
    EXPECT_EQ(c.driver.currentMode(), expected);
    EXPECT_TRUE(c.boxes.shown.empty());
    ASSERT_GE(c.list.listIndex, 0);
    const ModeRecord &r = c.module.DisplayModes[static_cast<size_t>(c.list.listIndex)];
    // Compares the four values and not the id, because two modes may have the same size, depth and
    // rounded rate. Then the list may rightly select the earlier twin of the mode in force.
    EXPECT_EQ(
        CurrentDisplayMode(r.dmPelsWidth, r.dmPelsHeight, r.dmBitsPerPel, r.dmDisplayFrequency),
        expected);
    // The lowest such index: the mode in force itself unless an earlier one looks the same.
    EXPECT_LE(c.list.listIndex, indexOf(c.module, now.id));

    // Every item's detail is the server's exact rate of its mode.
    std::map<int32_t, std::string> details;
    // Within this loop c is one logged call of the list and hides the catalogue c outside.
    for (const FakeListControl::Call &c : c.list.calls)
        if (c.kind == FakeListControl::Call::SetItemDetail)
            details[c.index] = c.text;
    // Equal counts prove that every mode got a detail, because the map holds one entry for each
    // item index.
    ASSERT_EQ(details.size(), c.module.DisplayModes.size());
    const std::string &shown = details[indexOf(c.module, now.id)];
    const std::string prefix = "Exact refresh rate: ";
    // A search backwards from position 0 can match at the start alone, so this is a test for the
    // prefix. It must hold before substr and stod read the number behind it.
    ASSERT_EQ(shown.rfind(prefix, 0), 0u) << shown;
    // (xrandr prints the rate to hundredths)
    EXPECT_NEAR(std::stod(shown.substr(prefix.size())), now.refreshHz, 0.0051) << shown;
}

TEST_F(XrandrServerTest, ASwitchChangesTheScreenForRealAndBack)
{
    REQUIRE_SWITCHING();
    Catalogue c(display);
    c.fillList();
    const int32_t original = indexOf(c.module, originalModeId);
    ASSERT_GE(original, 0);

    // Smaller, larger, and wider-but-lower (the screen must grow in one axis and shrink in the
    // other), each time from the original mode and back to it.
    const std::pair<int, int> targets[] = {{800, 600}, {1920, 1200}, {1600, 900}, {640, 480}};
    for (const auto &[w, h] : targets) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const int32_t index = indexOf(c.module, w, h);
        ASSERT_GE(index, 0);
        ASSERT_TRUE(c.module.SetDisplayMode(index));
        const auto screen = xtools::screenOf(display);
        EXPECT_EQ(screen->widthPx, w);
        EXPECT_EQ(screen->heightPx, h);
        // The size alone would not prove the switch right, since modes of one size can differ in
        // rate; the id shows that the chosen record is the one in force.
        EXPECT_EQ(currentId(), modeIdOf(c.module.DisplayModes[static_cast<size_t>(index)]));

        ASSERT_TRUE(c.module.SetDisplayMode(original));
        EXPECT_EQ(xtools::screenOf(display)->widthPx, originalScreen.widthPx);
        EXPECT_EQ(xtools::screenOf(display)->heightPx, originalScreen.heightPx);
        EXPECT_EQ(currentId(), originalModeId);
    }
}

TEST_F(XrandrServerTest, ApplyDisplayModeSwitchesWhileAskingThenRevertsOrKeeps)
{
    REQUIRE_SWITCHING();
    Catalogue c(display);
    c.fillList();
    const int32_t start = c.module.GetCurrentMode();
    const int32_t target = indexOf(c.module, 1024, 768);
    ASSERT_GE(target, 0);

    // Records how wide the real screen is at the moment each box appears. The original width and
    // then 1024 prove that the warning comes before the switch and the question after it.
    std::vector<int> widthsAtBoxes;
    c.boxes.onShow = [&](const std::string &, MsgBoxStyle) {
        widthsAtBoxes.push_back(xtools::screenOf(display)->widthPx);
    };
    // The answers are used in order, one for each box: OK to the warning, then No to the question,
    // which has to bring the first mode back.
    c.boxes.answers = {MsgBoxResult::Ok, MsgBoxResult::No};
    c.module.ApplyDisplayMode(target);
    EXPECT_EQ(widthsAtBoxes, (std::vector<int>{originalScreen.widthPx, 1024}));
    EXPECT_EQ(xtools::screenOf(display)->widthPx, originalScreen.widthPx);
    EXPECT_EQ(c.module.GetCurrentMode(), start);

    c.boxes.answers = {MsgBoxResult::Ok, MsgBoxResult::Yes};
    c.module.ApplyDisplayMode(target);
    EXPECT_EQ(xtools::screenOf(display)->widthPx, 1024);
    EXPECT_EQ(c.module.GetCurrentMode(), target);
}

TEST_F(XrandrServerTest, ARestorePutsBackTheCapturedConfigurationExactly)
{
    REQUIRE_SWITCHING();
    Catalogue c(display);
    c.listModes();
    const DisplayConfiguration before = c.driver.captureConfiguration();
    ASSERT_TRUE(before.valid);
    // as() gives null when the token holds another type, so this also proves that the driver
    // stores its own Arrangement in the configuration.
    const auto *arrangement = before.driver.as<xrandr::Arrangement>();
    ASSERT_NE(arrangement, nullptr);
    EXPECT_EQ(arrangement->screen.widthMm, originalScreen.widthMm);

    // Two switches lie between capture and restore, so going back a single step, to 1600 by 900,
    // would not pass.
    ASSERT_TRUE(c.module.SetDisplayMode(indexOf(c.module, 1600, 900)));
    ASSERT_TRUE(c.module.SetDisplayMode(indexOf(c.module, 640, 480)));
    EXPECT_EQ(c.driver.restoreConfiguration(before), DisplayChangeResult::Successful);
    EXPECT_EQ(xtools::screenOf(display), originalScreen); // millimetres too
    EXPECT_EQ(currentId(), originalModeId);
    EXPECT_EQ(c.driver.captureConfiguration(), before);

    // Three restores that must fail: a real arrangement whose first head names a mode the server
    // does not have, a token that holds an int and no Arrangement, and a configuration not marked
    // valid. The first is a bad mode, the others plain failures, and none may disturb the screen.
    xrandr::Arrangement changed = *arrangement;
    changed.heads.front().modeId = 0x1ffffff0;
    const DisplayConfiguration bogus{true, DriverToken::of(changed)};
    EXPECT_EQ(c.driver.restoreConfiguration(bogus), DisplayChangeResult::BadMode);
    EXPECT_EQ(c.driver.restoreConfiguration({true, DriverToken::of(1)}),
              DisplayChangeResult::Failed);
    EXPECT_EQ(c.driver.restoreConfiguration(DisplayConfiguration{}), DisplayChangeResult::Failed);
    EXPECT_EQ(xtools::screenOf(display), originalScreen);
}

TEST_F(XrandrServerTest, WithTheOutputOffARefusalPutsTheScreenBackAsItWas)
{
    REQUIRE_SWITCHING();
    ASSERT_EQ(run({"xrandr", "-d", display, "--output", outputName, "--off"}).exitCode, 0);
    // Read after the output goes dark, because this is the state a refusal must bring back.
    // originalScreen describes the lit output and matters again in TearDown alone.
    const auto offScreen = xtools::screenOf(display);
    Catalogue c(display);
    EXPECT_EQ(c.driver.currentMode(), CurrentDisplayMode{});
    c.fillList();
    EXPECT_EQ(c.boxes.shown.size(), 1u); // no mode in force
    EXPECT_EQ(c.list.listIndex, -1);
    ASSERT_EQ(c.module.GetCurrentMode(), -1);
    const int32_t target = indexOf(c.module, 1024, 768);
    ASSERT_GE(target, 0);

    // The output lights up on a free CRTC while the question is asked, and goes dark again.
    std::vector<int> widthsAtBoxes;
    c.boxes.onShow = [&](const std::string &, MsgBoxStyle) {
        widthsAtBoxes.push_back(xtools::screenOf(display)->widthPx);
    };
    c.boxes.answers = {MsgBoxResult::Ok, MsgBoxResult::Cancel};
    c.module.ApplyDisplayMode(target);
    EXPECT_EQ(widthsAtBoxes, (std::vector<int>{offScreen->widthPx, 1024}));
    EXPECT_EQ(xtools::screenOf(display), offScreen);
    // 0 shows that the output is dark again. The screen size by itself would not tell, since a
    // screen keeps a size with no output lit.
    EXPECT_EQ(currentId(), 0u);
    EXPECT_EQ(c.module.GetCurrentMode(), -1);

    // Keeping the mode leaves the output lit at 1024 by 768; TearDown then finds another mode than
    // the original and puts that back.
    c.boxes.answers = {MsgBoxResult::Ok, MsgBoxResult::Yes};
    c.module.ApplyDisplayMode(target);
    EXPECT_EQ(currentId(), modeIdOf(c.module.DisplayModes[static_cast<size_t>(target)]));
    EXPECT_EQ(c.module.GetCurrentMode(), target);
}

// An Xlib error handler is a plain function with no room for user data, so the count has to live
// in a global.
int g_foreignErrors = 0;
int countForeignError(Display *, XErrorEvent *)
{
    ++g_foreignErrors;
    return 0;
}

TEST_F(XrandrServerTest, ASwitchTheServerRefusesFailsAndLeavesTheScreenAsItWas)
{
    REQUIRE_SWITCHING();
    // Larger than the dummy driver's video memory: the server refuses to grow the screen.
    const uint64_t big = addMode(
        "hostlens-big", {"400", "8192", "8200", "8300", "8400", "8192", "8193", "8194", "8200"});
    // At 4 bytes a pixel, 8192 by 8192 takes 268,435,456 bytes. The mode itself can be created and
    // listed; it is the switch that has to fail.
    ASSERT_NE(big, 0u);
    Catalogue c(display);
    c.fillList();
    const int32_t index = indexOf(c.module, big);
    ASSERT_GE(index, 0);

    // The server's error is ours to handle; the handler in place before is back afterwards and
    // never sees it.
    g_foreignErrors = 0;
    XErrorHandler before = XSetErrorHandler(countForeignError);
    const DisplayChangeResult result =
        c.driver.changeMode(c.module.DisplayModes[static_cast<size_t>(index)]);
    // Yes stands ready although the question should not appear. If it did, the mode would be kept
    // and the count of boxes below would be 2.
    c.boxes.answers = {MsgBoxResult::Ok, MsgBoxResult::Yes};
    c.module.ApplyDisplayMode(index);
    // Setting a handler returns the one it replaces. This call therefore ends the counting and
    // shows which handler the driver left in place.
    XErrorHandler after = XSetErrorHandler(before);
    EXPECT_EQ(after, &countForeignError);
    EXPECT_EQ(g_foreignErrors, 0);

    EXPECT_EQ(result, DisplayChangeResult::Refused);
    EXPECT_EQ(c.boxes.shown.size(), 1u); // the warning only
    // Compared with the list's selection and not with the index of originalModeId, because an
    // earlier mode that looks the same may have been selected.
    EXPECT_EQ(c.module.GetCurrentMode(), c.list.listIndex);
    EXPECT_EQ(xtools::screenOf(display), originalScreen);
    EXPECT_EQ(currentId(), originalModeId);
}

TEST_F(XrandrServerTest, AModeRemovedSinceTheListingFailsCleanly)
{
    REQUIRE_SWITCHING();
    const uint64_t gone = addMode(
        "hostlens-gone", {"60", "1000", "1040", "1100", "1200", "700", "703", "710", "740"});
    ASSERT_NE(gone, 0u);
    Catalogue c(display);
    c.listModes();
    const int32_t index = indexOf(c.module, gone);
    ASSERT_GE(index, 0);
    // A copy, so the same record can be offered to the driver again after the server has dropped
    // its mode.
    const ModeRecord record = c.module.DisplayModes[static_cast<size_t>(index)];

    // Taken off the output, then destroyed altogether.
    run({"xrandr", "-d", display, "--delmode", outputName, "hostlens-gone"});
    // At this point the mode still exists on the server, but the output no longer offers it; after
    // --rmmode the id itself is unknown. Both must give the same answer.
    EXPECT_EQ(c.driver.changeMode(record), DisplayChangeResult::BadMode);
    run({"xrandr", "-d", display, "--rmmode", "hostlens-gone"});
    EXPECT_EQ(c.driver.changeMode(record), DisplayChangeResult::BadMode);
    EXPECT_FALSE(c.module.SetDisplayMode(index));

    // Records no listing made.
    const auto forge = [&](auto change) {
        // Starts from a record the driver really listed and alters one thing in its token, so that
        // a refusal can come from that change alone.
        ModeRecord forged = c.module.DisplayModes.front();
        xrandr::ListedMode token = listed(forged);
        change(token);
        forged.driver = DriverToken::of(token);
        return forged;
    };
    // The id is genuine here and the dot clock is 1 Hz off: the whole timing has to match the
    // server's mode, not just its id.
    EXPECT_EQ(c.driver.changeMode(forge([](xrandr::ListedMode &m) { m.timing.dotClockHz += 1; })),
              DisplayChangeResult::BadMode);
    // This id needs 40 bits, while an X resource id fits in 32, so it must be refused and not cut
    // down to some other id.
    EXPECT_EQ(
        c.driver.changeMode(forge([](xrandr::ListedMode &m) { m.timing.id = 0xffffffffffull; })),
        DisplayChangeResult::BadMode);
    EXPECT_EQ(c.driver.changeMode(ModeRecord{}), DisplayChangeResult::BadMode);

    EXPECT_EQ(xtools::screenOf(display), originalScreen);
    EXPECT_EQ(currentId(), originalModeId);
}

// The driver gives a reading again while the server announces no change: what other clients
// change in between must still show at once.
TEST_F(XrandrServerTest, ReadingsFollowWhatOtherClientsChange)
{
    REQUIRE_SWITCHING();
    Catalogue c(display);
    c.listModes();
    const size_t before = c.module.DisplayModes.size();
    const CurrentDisplayMode inForce = c.driver.currentMode();

    const uint64_t added = addMode(
        "hostlens-later", {"60", "1000", "1040", "1100", "1200", "700", "703", "710", "740"});
    ASSERT_NE(added, 0u);
    c.listModes();
    EXPECT_EQ(c.module.DisplayModes.size(), before + 1);
    EXPECT_GE(indexOf(c.module, added), 0);

    ASSERT_EQ(
        run({"xrandr", "-d", display, "--output", outputName, "--mode", "hostlens-later"}).exitCode,
        0);
    // The expected rate comes from the timing: 60,000,000 / (1200 * 740) is about 67.57, which
    // rounds to 68 Hz.
    EXPECT_EQ(c.driver.currentMode(), CurrentDisplayMode(1000, 700, originalScreen.bitsPerPixel,
                                                         std::lround(60e6 / (1200.0 * 740))));
    ASSERT_EQ(run({"xrandr", "-d", display, "--output", outputName, "--mode", hex(originalModeId)})
                  .exitCode,
              0);
    EXPECT_EQ(c.driver.currentMode(), inForce);

    // Possible now that the original mode is in force again; the server would refuse to take away
    // a mode in use.
    ASSERT_EQ(run({"xrandr", "-d", display, "--delmode", outputName, "hostlens-later"}).exitCode,
              0);
    run({"xrandr", "-d", display, "--rmmode", "hostlens-later"});
    // The mode is already gone from the server, so TearDown must not try to remove it again.
    addedModes.clear();
    c.listModes();
    EXPECT_EQ(c.module.DisplayModes.size(), before);
    EXPECT_EQ(indexOf(c.module, added), -1);
}

TEST_F(XrandrServerTest, InterlacedAndDoublescanModesReadTheirRealRefresh)
{
    REQUIRE_SWITCHING();
    // 1080i at 60 fields a second, and 320x240 doublescan at 60 Hz; ignoring the flags would
    // give 30 and 120.
    const uint64_t interlaced =
        addMode("hostlens-i", {"74.25", "1920", "2008", "2052", "2200", "1080", "1084", "1094",
                               "1125", "Interlace"});
    const uint64_t doubled = addMode("hostlens-d", {"12.576", "320", "336", "384", "400", "240",
                                                    "245", "247", "262", "DoubleScan"});
    // The clock over the two totals gives 74,250,000 / (2200 * 1125) = 30 frames a second, doubled
    // to 60 fields by interlacing. For the other, 12,576,000 / (400 * 262) = 120, halved to 60
    // because each line is scanned twice.
    ASSERT_NE(interlaced, 0u);
    ASSERT_NE(doubled, 0u);
    Catalogue c(display);
    c.listModes();
    for (uint64_t id : {interlaced, doubled}) {
        const int32_t index = indexOf(c.module, id);
        ASSERT_GE(index, 0);
        EXPECT_EQ(c.module.DisplayModes[static_cast<size_t>(index)].dmDisplayFrequency, 60);
    }
}

// What a driver without a usable server must do, whether it never connected, found no RandR or
// lost its server. The catalogue passed in must not have shown a box yet, as the last check counts
// exactly one.
void expectNoDisplayBehaviour(Catalogue &c)
{
    XrandrDisplayDriver &driver = c.driver;
    EXPECT_FALSE(driver.isUsable());
    EXPECT_TRUE(driver.allowsModeChanges()); // nothing forbids: the changes fail instead
    // The record carries a well-formed token, so the failure of changeMode below comes from the
    // lack of a server and not from an empty record, which a live server's driver answers with
    // BadMode.
    ModeRecord r;
    r.driver = DriverToken::of(xrandr::ListedMode{6, {5, 0, 0, 0, 0, 0, 0}});
    const ModeRecord untouched = r;
    EXPECT_FALSE(driver.enumerateMode(0, r));
    EXPECT_EQ(r, untouched);
    EXPECT_EQ(driver.currentMode(), CurrentDisplayMode{});
    EXPECT_EQ(driver.changeMode(r), DisplayChangeResult::Failed);
    EXPECT_FALSE(driver.captureConfiguration().valid);
    // Marked valid and given an Arrangement, so that neither the flag nor the token's type is the
    // reason for the failure.
    DisplayConfiguration config;
    config.valid = true;
    config.driver = DriverToken::of(xrandr::Arrangement{});
    EXPECT_EQ(driver.restoreConfiguration(config), DisplayChangeResult::Failed);

    c.fillList();
    EXPECT_TRUE(c.list.items.empty());
    EXPECT_EQ(c.module.GetCurrentMode(), -1);
    EXPECT_EQ(c.boxes.shown.size(), 1u);
}

TEST(XrandrNoDisplay, ABogusOrMissingDisplayGivesAnEmptyCatalogue)
{
    // A local X server for display :N listens on the socket /tmp/.X11-unix/XN, so this file tells
    // whether :5999 is really free.
    struct stat st;
    if (stat("/tmp/.X11-unix/X5999", &st) == 0)
        GTEST_SKIP() << "display :5999 exists here";
    for (const char *name : {":5999", "no display at all", "::::"}) {
        SCOPED_TRACE(name);
        Catalogue c(name);
        expectNoDisplayBehaviour(c);
    }

    // The text is copied because the pointer from getenv may no longer be good once the
    // environment changes. Afterwards saved just tells whether the variable was set at all.
    const char *saved = std::getenv("DISPLAY");
    const std::string keep = saved ? saved : "";
    unsetenv("DISPLAY");
    {
        Catalogue c;
        expectNoDisplayBehaviour(c);
    }
    if (saved)
        setenv("DISPLAY", keep.c_str(), 1);
}

TEST(XrandrPrivateServer, AServerWithoutRandrGivesAnEmptyCatalogue)
{
    // This server accepts connections but lacks the extension, so the driver has to notice that
    // after connecting.
    xtools::PrivateXvfb server({"-extension", "RANDR"});
    if (!server.started())
        GTEST_SKIP() << "cannot start Xvfb";
    Catalogue c(server.display());
    expectNoDisplayBehaviour(c);
}

TEST(XrandrPrivateServer, AServerThatDiesDoesNotEndTheProgram)
{
    xtools::PrivateXvfb server;
    if (!server.started())
        GTEST_SKIP() << "cannot start Xvfb";
    Catalogue c(server.display());
    ModeRecord listed;
    // Taken while the server lives, so that changeMode later gets a genuine record and can fail
    // for the lost connection alone.
    ASSERT_TRUE(c.driver.enumerateMode(0, listed));
    ASSERT_NE(c.driver.currentMode(), CurrentDisplayMode{});

    // Xlib has no call that merely reads a handler. Setting the default one returns the handler in
    // place, which the next line puts back at once; the same is done for I/O errors.
    XErrorHandler errorsBefore = XSetErrorHandler(nullptr);
    XSetErrorHandler(errorsBefore);
    XIOErrorHandler ioBefore = XSetIOErrorHandler(nullptr);
    XSetIOErrorHandler(ioBefore);

    server.kill();
    // Each call fails quietly; the process goes on.
    EXPECT_EQ(c.driver.changeMode(listed), DisplayChangeResult::Failed);
    EXPECT_FALSE(c.driver.isUsable());
    expectNoDisplayBehaviour(c);

    // Setting the same handler again returns the one in force, so equality shows that the driver
    // left neither of its own behind.
    EXPECT_EQ(XSetErrorHandler(errorsBefore), errorsBefore);
    EXPECT_EQ(XSetIOErrorHandler(ioBefore), ioBefore);

    // A death noticed during a listing, too.
    xtools::PrivateXvfb second;
    ASSERT_TRUE(second.started());
    XrandrDisplayDriver other(second.display());
    ASSERT_TRUE(other.isUsable());
    second.kill();
    // Here enumerateMode is the first call to meet the dead server, where before it was
    // changeMode. Each way in has to cope with the loss by itself.
    EXPECT_FALSE(other.enumerateMode(0, listed));
    EXPECT_EQ(other.currentMode(), CurrentDisplayMode{});
}

} // namespace

// The XRandR adapter on a Wayland desktop: a real Xwayland under a headless Weston. Xwayland
// answers a mode change as done and shows the new mode to the client that asked, while the
// screen stays as it was, so the program must never send one there. Under a compositor that
// can switch, the session's own Wayland driver can, from the same X client.
#include "display_driver_xrandr.h"
#include "display_modes.h"
#include "fake_list_control.h"
#include "fake_message_box.h"
#include "wayland_rigs.h"
#include "x_test_tools.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace
{

// Compared whole with the text the box shows, so a reworded warning in the program needs the same
// change here. The two literals join into one line with a single space between "system" and "is".
const std::string WarnText = "Your screen settings will change, please hit escape if your system "
                             "is unable to display the new setting.";

// Each test gets a Weston of its own, started before the body and ended with the fixture. Drivers
// are locals of the test bodies, so their connections close while the compositor is still there.
class XwaylandTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The skip returns from SetUp with weston still null; gtest then leaves the test body out,
        // so the bodies use the pointer unchecked.
        if (!xtools::PrivateWeston::installed())
            GTEST_SKIP() << "weston is not installed (Debian: weston, xwayland)";
        weston = std::make_unique<xtools::PrivateWeston>();
        ASSERT_TRUE(weston->started()) << weston->failure();
    }

    std::unique_ptr<xtools::PrivateWeston> weston;
};

TEST_F(XwaylandTest, TheModesAreListedAndTheModeInForceIsFound)
{
    XrandrDisplayDriver driver(weston->display());
    ASSERT_TRUE(driver.isUsable());
    FakeMessageBox boxes;
    DisplayModeCatalogue module(driver, boxes);
    FakeListControl list;
    module.FillModeList(list);

    // A second connection reads the server apart from the driver, so the list is checked against a
    // separate source.
    const auto server = xtools::query(weston->display());
    ASSERT_TRUE(server);
    const xtools::Output *device = server->device();
    ASSERT_NE(device, nullptr);
    // A result of 0 means the name begins with XWAYLAND: "XWAYLAND0" gives 0, while "HDMI-1" gives
    // npos.
    EXPECT_EQ(device->name.rfind("XWAYLAND", 0), 0u) << device->name;
    ASSERT_FALSE(device->modes.empty());
    EXPECT_EQ(list.items.size(), device->modes.size());
    EXPECT_TRUE(boxes.shown.empty());
    // This must stop the test on failure, because the index is cast to size_t below and -1 would
    // become a huge subscript.
    ASSERT_GE(module.GetCurrentMode(), 0);
    EXPECT_EQ(list.listIndex, module.GetCurrentMode());
    const ModeRecord &now = module.DisplayModes[static_cast<size_t>(module.GetCurrentMode())];
    EXPECT_EQ(now.dmPelsWidth, server->screenWidthPx);
    EXPECT_EQ(now.dmPelsHeight, server->screenHeightPx);
}

TEST_F(XwaylandTest, ASwitchIsRefusedAfterTheWarningAndNothingChanges)
{
    XrandrDisplayDriver driver(weston->display());
    FakeMessageBox boxes;
    DisplayModeCatalogue module(driver, boxes);
    FakeListControl list;
    module.FillModeList(list);
    const int32_t start = module.GetCurrentMode();
    ASSERT_GE(start, 0);
    const CurrentDisplayMode before = driver.currentMode();
    // Takes the first mode of another width. With widths 1280, 1280, 1024 and 1280 in force, other
    // ends as 2; modes that differ only in height or rate are passed over.
    int32_t other = -1;
    for (size_t i = 0; i < module.DisplayModes.size() && other < 0; ++i)
        if (module.DisplayModes[i].dmPelsWidth != before.widthPx)
            other = static_cast<int32_t>(i);
    ASSERT_GE(other, 0) << "Xwayland lists no mode of another size";

    // The Yes stands ready for a question that must not come: the single box expected below shows
    // that the command stopped after the warning.
    boxes.answers = {MsgBoxResult::Ok, MsgBoxResult::Yes};
    module.ApplyDisplayMode(other);
    EXPECT_EQ(boxes.shown,
              (std::vector<FakeMessageBox::Shown>{{WarnText, MsgBoxStyle::Information}}));
    EXPECT_EQ(module.GetCurrentMode(), start);

    // Had the change been sent, this very connection would now read the new mode.
    EXPECT_EQ(driver.currentMode(), before);
    // From here the driver is called directly, so the refusal is shown to be its own and not only
    // the catalogue's.
    EXPECT_FALSE(driver.allowsModeChanges());
    EXPECT_EQ(driver.changeMode(module.DisplayModes[static_cast<size_t>(other)]),
              DisplayChangeResult::Refused);
    // Reading the configuration still works here; putting it back is refused even though nothing
    // has changed since the capture.
    const DisplayConfiguration captured = driver.captureConfiguration();
    EXPECT_TRUE(captured.valid);
    EXPECT_EQ(driver.restoreConfiguration(captured), DisplayChangeResult::Refused);
    EXPECT_EQ(driver.currentMode(), before);
    // Read over a fresh connection, since a client that sent no change sees the screen as it
    // really is.
    EXPECT_EQ(xtools::screenOf(weston->display())->widthPx, before.widthPx);
}

TEST_F(XwaylandTest, AWaylandSessionWithoutAnXDisplayLeavesTheListsEmpty)
{
    // What a client of this Weston sees when no X server is offered to it.
    const char *saved = std::getenv("DISPLAY");
    // Copied before unsetenv, which may invalidate the pointer from getenv. The pointer itself
    // later tells only whether the variable was set.
    const std::string keep = saved ? saved : "";
    unsetenv("DISPLAY");
    setenv("WAYLAND_DISPLAY", weston->socketName().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", weston->runtimeDir().c_str(), 1);
    {
        // Given no display name, the driver depends on the environment prepared above. The inner
        // block ends it before DISPLAY comes back.
        XrandrDisplayDriver driver;
        EXPECT_FALSE(driver.isUsable());
        FakeMessageBox boxes;
        DisplayModeCatalogue module(driver, boxes);
        FakeListControl startList, workingList;
        module.FillModeList(startList);
        module.FillModeList(workingList);
        EXPECT_TRUE(startList.items.empty());
        EXPECT_TRUE(workingList.items.empty());
        EXPECT_EQ(workingList.listIndex, -1);
        EXPECT_EQ(module.GetCurrentMode(), -1);
        EXPECT_EQ(boxes.shown.size(), 2u); // the error box, once per list

        // Cleared so that the count below covers ApplyDisplayMode alone. Index 0 is already past
        // the end of an empty catalogue, and the attempt still shows one box.
        boxes.shown.clear();
        module.ApplyDisplayMode(0);
        EXPECT_EQ(boxes.shown.size(), 1u);
    }
    if (saved)
        setenv("DISPLAY", keep.c_str(), 1);
}

TEST(XwaylandUnderSway, XRandRRefusesWhileTheSessionsWaylandDriverSwitches)
{
    if (!wltools::PrivateSway::installed() ||
        xtools::run({"sh", "-c", "command -v Xwayland"}).exitCode != 0)
        GTEST_SKIP() << "sway or Xwayland is not installed (Debian: sway, xwayland)";
    wlrig::Rig rig = wlrig::sway(1);
    ASSERT_TRUE(rig) << rig.failure;
    // Xwayland joins the rig's compositor through its runtime directory and socket. Declared after
    // the rig, it is destroyed before it.
    xtools::PrivateXwayland xwayland(rig.real->runtimeDir(), rig.real->socketName());
    ASSERT_TRUE(xwayland.started());

    XrandrDisplayDriver x(xwayland.display());
    ASSERT_TRUE(x.isUsable());
    EXPECT_FALSE(x.allowsModeChanges());
    ModeRecord listed;
    ASSERT_TRUE(x.enumerateMode(0, listed));
    EXPECT_EQ(x.changeMode(listed), DisplayChangeResult::Refused);

    EXPECT_TRUE(rig.driver->allowsModeChanges());
    // Refills the record from the Wayland driver's own list, so that driver is handed a mode it
    // offered itself and not the one read through X.
    ASSERT_TRUE(rig.driver->enumerateMode(0, listed));
    EXPECT_EQ(rig.driver->changeMode(listed), DisplayChangeResult::Successful);
}

} // namespace

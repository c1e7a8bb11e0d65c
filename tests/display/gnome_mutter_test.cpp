// The GNOME driver against real mutter in a private session: as the X11 window manager of a
// private dummy-driver Xorg, where the X server shows what mutter really did, and as a Wayland
// compositor nested on it with modes of its own. Mutter must store nothing.
#include "display_driver_gnome_qt.h"
#include "display_driver_xrandr.h"
#include "every_mode.h"
#include "gnome_test_tools.h"
#include "mode_arithmetic_xrandr.h"
#include "x_test_tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <tuple>

namespace
{

using namespace gnometest;

class MutterTest : public ::testing::Test
{
protected:
    void start(PrivateMutter::Kind kind, const std::string &specs = {})
    {
        if (!PrivateMutter::installed())
            GTEST_SKIP() << "mutter is not installed (Debian: mutter)";
        if (!xorg.started())
            GTEST_SKIP() << xorg.failure();
        ASSERT_TRUE(session.started());
        mutter = std::make_unique<PrivateMutter>(session, kind, xorg.display(), specs);
        ASSERT_TRUE(mutter->started()) << mutter->failure();
    }
    void TearDown() override
    {
        if (!mutter)
            return;
        mutter->stop();
        EXPECT_EQ(session.storedConfigurations(), std::vector<std::string>{});
    }

    const xtools::Mode *xCurrent()
    {
        server = xtools::query(xorg.display());
        const xtools::Output *device = server ? server->device() : nullptr;
        if (device)
            for (const xtools::Mode &m : device->modes)
                if (m.current)
                    return &m;
        return nullptr;
    }

    PrivateXorg xorg;
    PrivateSession session;
    std::unique_ptr<PrivateMutter> mutter;
    std::optional<xtools::Server> server;
};

using Values = std::tuple<int32_t, int32_t, int32_t>;
Values ValuesOf(const ModeRecord &r)
{
    return {r.dmPelsWidth, r.dmPelsHeight, r.dmDisplayFrequency};
}

TEST_F(MutterTest, OnX11ItListsTheServersModesAsMutterDoesAndSwitchesToTheExactOne)
{
    start(PrivateMutter::Kind::X11);
    XrandrDisplayDriver x(xorg.display());
    GnomeDisplayDriver gnome(session.connect(), xtools::screenOf(xorg.display())->bitsPerPixel);
    const std::vector<ModeRecord> xModes = displaytest::EveryMode(x);
    const std::vector<ModeRecord> gModes = displaytest::EveryMode(gnome);

    // Mutter leaves out what has fewer pixels than 800x480, and merges modes alike: the rest
    // are the server's, with the same depth, in the server's order.
    EXPECT_LT(gModes.size(), xModes.size());
    std::vector<Values> expected;
    for (const ModeRecord &r : xModes)
        if (int64_t(r.dmPelsWidth) * r.dmPelsHeight >= 800 * 480 &&
            std::find(expected.begin(), expected.end(), ValuesOf(r)) == expected.end())
            expected.push_back(ValuesOf(r));
    std::vector<Values> listed;
    for (const ModeRecord &r : gModes) {
        listed.push_back(ValuesOf(r));
        EXPECT_EQ(r.dmBitsPerPel, xModes.front().dmBitsPerPel);
    }
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(gnome.currentMode(), x.currentMode());

    // Each 1024x768 mode mutter offers, switched to and seen by the X server as that very mode.
    const xtools::Mode *start = xCurrent();
    ASSERT_NE(start, nullptr);
    const uint64_t startId = start->id;
    const DisplayConfiguration before = gnome.captureConfiguration();
    int switched = 0;
    for (const ModeRecord &r : gModes) {
        if (r.dmPelsWidth != 1024 || r.dmPelsHeight != 768)
            continue;
        const int64_t milliHz = *gnome.refreshMilliHz(r);
        SCOPED_TRACE(milliHz);
        uint64_t xId = 0; // the server's mode of that size and rate, to the thousandth
        for (const ModeRecord &m : xModes)
            if (ValuesOf(m) == ValuesOf(r) && std::llabs(*x.refreshMilliHz(m) - milliHz) <= 1)
                xId = xrandr::listedMode(m)->timing.id;
        ASSERT_NE(xId, 0u);
        ASSERT_EQ(gnome.changeMode(r), DisplayChangeResult::Successful);
        ASSERT_NE(xCurrent(), nullptr);
        EXPECT_EQ(xCurrent()->id, xId);
        ++switched;
    }
    EXPECT_GE(switched, 2) << "the dummy server offers 1024x768 at several rates";

    ASSERT_EQ(gnome.restoreConfiguration(before), DisplayChangeResult::Successful);
    ASSERT_NE(xCurrent(), nullptr);
    EXPECT_EQ(xCurrent()->id, startId);
}

TEST_F(MutterTest, NestedOnWaylandItListsTheCompositorsOwnModes)
{
    start(PrivateMutter::Kind::Nested, "1280x720@60:1024x768@60:800x600@75:640x480@60");
    GnomeDisplayDriver gnome(session.connect(), 32);
    std::vector<Values> listed;
    for (const ModeRecord &r : displaytest::EveryMode(gnome)) {
        listed.push_back(ValuesOf(r));
        EXPECT_EQ(r.dmBitsPerPel, 32);
    }
    // The first one given is in force; 640x480 is too small for mutter.
    EXPECT_EQ(listed, (std::vector<Values>{{800, 600, 75}, {1024, 768, 60}, {1280, 720, 60}}));
    EXPECT_EQ(gnome.currentMode(), CurrentDisplayMode(1280, 720, 32, 60));
}

} // namespace

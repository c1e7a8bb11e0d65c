// The real program started on the test X server: its window comes up with the caption and size
// it should have, and a screenshot of it lands in the build's artifacts.
#include "xdo.h"

#include <filesystem>

namespace
{

TEST(ProgramStart, OpensTheMainWindowWithItsCaptionAndSize)
{
    if (e2e::Display().empty())
        GTEST_SKIP() << "no test X server (HOSTLENS_TEST_DISPLAY is not set)";
    proc::Background program({HOSTLENS_PROGRAM}, {{"DISPLAY", e2e::Display()}},
                             HOSTLENS_ARTIFACTS "/main-window.log");
    const auto id = e2e::WaitForWindow("Hostlens");
    ASSERT_TRUE(id) << "no window named Hostlens appeared";
    EXPECT_EQ(e2e::X({"xdotool", "getwindowname", *id}).out, "Hostlens\n");
    // The client area is 604 x 463 pixels below the menu bar.
    EXPECT_EQ(e2e::WindowInfo(*id, "Width"), 604);
    EXPECT_GT(e2e::WindowInfo(*id, "Height"), e2e::ClientHeight);
    EXPECT_LT(e2e::WindowInfo(*id, "Height"), e2e::ClientHeight + 60);

    // Shot once the window has been painted: its menu bar shows File and About.
    EXPECT_TRUE(
        proc::WaitUntil([&] { return e2e::MenuBarItems(*id, e2e::ClientHeight).size() == 2; },
                        std::chrono::seconds(10)));
    const std::string shot = HOSTLENS_ARTIFACTS "/main-window.png";
    ASSERT_TRUE(e2e::Screenshot(*id, shot));
    EXPECT_GT(std::filesystem::file_size(shot), 1000u);
    EXPECT_TRUE(program.running()) << "the program ended while it was being looked at";
}

} // namespace

// The real program started on the test X server: its window comes up with the caption and size
// it should have, and a screenshot of it lands in the build's artifacts.
#include "scratch_dir.h"
#include "xdo.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// The processes whose parent is this one, with their command names.
std::vector<std::pair<pid_t, std::string>> Children()
{
    std::vector<std::pair<pid_t, std::string>> found;
    for (const auto &entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const size_t close = line.rfind(')');
        const size_t open = line.find('(');
        if (close == std::string::npos || open == std::string::npos)
            continue;
        char state = 0;
        int parent = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2 &&
            parent == ::getpid())
            found.emplace_back(std::stoi(name), line.substr(open + 1, close - open - 1));
    }
    return found;
}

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

namespace
{

// Started where the session has no bus, the program must not start one: libdbus would launch a
// bus (dbus-launch --autolaunch, then a dbus-daemon) that outlives the program. This process
// takes in whatever the program leaves behind, so any such daemon shows up here as a child.
TEST(ProgramStart, WithoutASessionBusItStartsNoneAndLeavesNothingBehind)
{
    if (e2e::Display().empty())
        GTEST_SKIP() << "no test X server (HOSTLENS_TEST_DISPLAY is not set)";
    if (::access("/usr/bin/dbus-launch", X_OK) != 0)
        GTEST_SKIP() << "dbus-launch is not installed (Debian: dbus-x11): nothing could start one";
    testsupport::ScratchDir runtime("hostlens-nobus");
    ASSERT_TRUE(runtime.made());
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const char *saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string keep = saved ? saved : "";
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    {
        proc::Background program(
            {HOSTLENS_PROGRAM},
            {{"DISPLAY", e2e::Display()}, {"XDG_RUNTIME_DIR", runtime.path()}},
            HOSTLENS_ARTIFACTS "/no-session-bus.log");
        const auto id = e2e::WaitForWindow("Hostlens");
        ASSERT_TRUE(id) << "no window named Hostlens appeared";
        // Ctrl+Q, as a user would end it.
        ASSERT_EQ(e2e::X({"xdotool", "windowfocus", "--sync", *id, "key", "ctrl+q"}).exitCode, 0);
        EXPECT_EQ(program.waitFor(std::chrono::seconds(20)), 0);
    }
    if (saved)
        ::setenv("DBUS_SESSION_BUS_ADDRESS", keep.c_str(), 1);

    // The drive probe ends once it sees the program gone, and is collected here as the orphan
    // it then is; anything else left is ended here.
    proc::WaitUntil(
        [] {
            while (::waitpid(-1, nullptr, WNOHANG) > 0) {
            }
            return Children().empty();
        },
        std::chrono::seconds(10));
    const auto left = Children();
    for (const auto &[pid, name] : left) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    std::string names;
    for (const auto &[pid, name] : left)
        names += " " + name;
    EXPECT_TRUE(left.empty()) << "left behind:" << names;
}

} // namespace

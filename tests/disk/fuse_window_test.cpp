// The real program on the test X server with drives on the slow FUSE filesystem shown, from
// outside: the window keeps answering round trips into its event loop while a share answers
// late or a disk never does, and Exit ends the program while a query of the disk still hangs.
// Then the program copied away from its installed probe, which starts itself as its probe.
// How soon the window answers is the benchmark's (bench_window answers); here only whether.
#include "child_processes.h"
#include "drive_source_linux.h"
#include "slow_mount.h"
#include "x_test_env.h"
#include "xdo.h"

#include <gtest/gtest.h>

// Last: Xlib's macros would clash with the test framework's names.
#include "x_ping.h"

#include <sys/prctl.h>
#include <sys/wait.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>

namespace
{

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

void Keys(const std::string &window, const std::string &keys)
{
    e2e::X({"xdotool", "windowfocus", "--sync", window, "key", "--delay", "60", keys});
}

std::string Lower(char letter)
{
    return std::string(1, static_cast<char>(std::tolower(letter)));
}

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

class FuseWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!xtest::Display())
            GTEST_SKIP() << "no test X server (HOSTLENS_TEST_DISPLAY is not set)";
        if (FindTool("xdotool").empty())
            GTEST_SKIP() << "xdotool is not installed";
        if (!m_share.Mount(SlowMount::Kind::Share, "490"))
            GTEST_SKIP() << m_share.why();
        if (!m_disk.Mount(SlowMount::Kind::BlockDevice, "hang"))
            GTEST_SKIP() << m_disk.why();
        // Processes the program leaves behind come to this one, which can then see them go.
        ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
        m_shareLetter = LetterAt(m_share.mountPoint());
        m_diskLetter = LetterAt(m_disk.mountPoint());
        ASSERT_TRUE(m_shareLetter && m_diskLetter);
    }

    // With the disk shown and its query hanging, Exit ends the program, and it is reaped while
    // the disk still hangs; the probe it leaves behind ends once the disk answers.
    void ExitsWhileTheDiskHangs(proc::Background &program, const std::string &window)
    {
        Keys(window, Lower(m_diskLetter));
        std::this_thread::sleep_for(1500ms); // past the report's budget: the query is stuck
        const auto asked = Clock::now();
        Keys(window, "ctrl+q");
        const int status = program.waitFor(20s);
        EXPECT_EQ(status, 0) << "not reaped while the disk hangs";
        std::printf("Exit to reaped: %.0f ms\n", Ms(Clock::now() - asked));

        const std::vector<pid_t> probes = ChildrenNamed("hostlens-drive-", true);
        ASSERT_EQ(probes.size(), 1u) << "no drive probe left behind by a stuck query";
        m_disk.SetDelay("0");
        bool ended = false;
        proc::WaitUntil([&] { return ended = ::waitpid(probes[0], nullptr, WNOHANG) == probes[0]; },
                        10s);
        EXPECT_TRUE(ended);
    }

    SlowMount m_share, m_disk;
    char m_shareLetter = 0, m_diskLetter = 0;
};

TEST_F(FuseWindow, KeepsAnsweringWhileADriveIsSlowOrHungAndExitsWhileItHangs)
{
    proc::Background program({HOSTLENS_PROGRAM}, {{"DISPLAY", *xtest::Display()}},
                             HOSTLENS_ARTIFACTS "/fuse-window.log");
    const std::optional<std::string> window = e2e::WaitForWindow("Hostlens");
    ASSERT_TRUE(window) << "no window named Hostlens appeared";
    XPinger pinger(*xtest::Display(), std::stoul(*window));
    ASSERT_TRUE(pinger);

    for (const char letter : {m_shareLetter, m_diskLetter}) {
        SCOPED_TRACE(std::string(1, letter));
        Keys(*window, Lower(letter));
        const auto answers = pinger.Series(2s, 20ms);
        EXPECT_TRUE(pinger.Ping(10s)) << "the window stopped answering";
        std::printf("drive %c: %zu round trips, the slowest %.0f ms\n", letter, answers.size(),
                    Ms(Slowest(answers)));
    }
    ExitsWhileTheDiskHangs(program, *window);
}

// The program copied alone, away from the probe installed beside it: it starts itself as its
// probe, and still ends at once while a query of that probe hangs.
TEST_F(FuseWindow, StartedAwayFromItsProbeItIsItsOwnProbe)
{
    if (std::filesystem::exists("/usr/local/libexec/hostlens/hostlens-drive-probe"))
        GTEST_SKIP() << "a probe is installed where the build's program looks for one";
    testsupport::ScratchDir alone{"hostlens-disk"};
    ASSERT_TRUE(alone.made());
    const std::string copy = alone.path("hostlens");
    std::filesystem::copy_file(HOSTLENS_PROGRAM, copy);
    proc::Background program({copy}, {{"DISPLAY", *xtest::Display()}},
                             HOSTLENS_ARTIFACTS "/fuse-window-alone.log");
    const std::optional<std::string> window = e2e::WaitForWindow("Hostlens");
    ASSERT_TRUE(window) << "no window named Hostlens appeared";

    // Drive C's report has started the probe: the program itself, under the probe's name.
    std::optional<pid_t> probe;
    const std::string tasks = "/proc/" + std::to_string(program.pid()) + "/task";
    ASSERT_TRUE(proc::WaitUntil(
        [&] {
            std::error_code gone;
            for (const auto &task : std::filesystem::directory_iterator(tasks, gone)) {
                std::ifstream children(task.path() / "children");
                for (pid_t child; children >> child;) {
                    std::ifstream comm("/proc/" + std::to_string(child) + "/comm");
                    std::string name;
                    std::getline(comm, name);
                    if (name == "hostlens-drive-")
                        probe = child;
                }
            }
            return probe.has_value();
        },
        10s));
    std::error_code ec;
    EXPECT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(*probe) + "/exe", ec),
              std::filesystem::path(copy));
    ExitsWhileTheDiskHangs(program, *window);
}

} // namespace

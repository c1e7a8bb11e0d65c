// The real program on the test X server, with a drive on the slow FUSE filesystem shown,
// measured from outside: how soon the window answers while a share answers in 490 ms or a
// FUSE disk hangs, and how soon Exit ends the program and lets it be reaped.
#include "child_processes.h"
#include "drive_source_linux.h"
#include "slow_mount.h"
#include "x_test_env.h"
#include "xdo.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <cctype>
#include <optional>

namespace
{

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The hard limits a user meets, and slack for a busy machine: what they guard against (a
// window held for seconds, a program nobody can reap) is far beyond both.
constexpr auto kEventLimit = 600ms;
constexpr auto kExitLimit = 1000ms;
constexpr auto kSlack = 400ms;

// Round trips to the window's event loop: a _NET_WM_PING sent to the window comes back on the
// root window once the program's user-interface thread has handled it.
class Pinger
{
public:
    Pinger(const std::string &display, unsigned long window) : m_window(window)
    {
        m_display = XOpenDisplay(display.c_str());
        if (!m_display)
            return;
        m_root = DefaultRootWindow(m_display);
        m_protocols = XInternAtom(m_display, "WM_PROTOCOLS", False);
        m_ping = XInternAtom(m_display, "_NET_WM_PING", False);
        // Qt sends the answer to the root window for StructureNotify and SubstructureRedirect.
        XSelectInput(m_display, m_root, StructureNotifyMask);
        XSync(m_display, False);
    }
    ~Pinger()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    explicit operator bool() const { return m_display != nullptr; }

    // The time to the answer, or nothing when none came within `limit`.
    std::optional<Clock::duration> Ping(Clock::duration limit)
    {
        const long serial = ++m_serial;
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = m_window;
        event.xclient.message_type = m_protocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(m_ping);
        event.xclient.data.l[1] = serial;
        event.xclient.data.l[2] = static_cast<long>(m_window);
        const auto sent = Clock::now();
        XSendEvent(m_display, m_window, False, NoEventMask, &event);
        XFlush(m_display);
        while (Clock::now() - sent < limit) {
            while (XPending(m_display)) {
                XEvent reply;
                XNextEvent(m_display, &reply);
                if (reply.type == ClientMessage &&
                    reply.xclient.data.l[0] == static_cast<long>(m_ping) &&
                    reply.xclient.data.l[1] == serial)
                    return Clock::now() - sent;
            }
            pollfd p{ConnectionNumber(m_display), POLLIN, 0};
            ::poll(&p, 1, 10);
        }
        return std::nullopt;
    }

    // The slowest answer of pings sent one after another for `span`; nothing if one never came.
    std::optional<Clock::duration> Slowest(Clock::duration span)
    {
        Clock::duration slowest{};
        const auto end = Clock::now() + span;
        while (Clock::now() < end) {
            const std::optional<Clock::duration> t = Ping(10s);
            if (!t)
                return std::nullopt;
            slowest = std::max(slowest, *t);
            std::this_thread::sleep_for(20ms);
        }
        return slowest;
    }

private:
    Display *m_display = nullptr;
    unsigned long m_window;
    Window m_root = 0;
    Atom m_protocols = 0, m_ping = 0;
    long m_serial = 0;
};

void Keys(const std::string &window, const std::string &keys)
{
    e2e::X({"xdotool", "windowfocus", "--sync", window, "key", "--delay", "60", keys});
}

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

TEST(FuseWindow, AnswersWithinItsLimitWhileADriveIsSlowOrHungAndExitsAtOnce)
{
    const std::optional<std::string> display = xtest::Display();
    if (!display)
        GTEST_SKIP() << "no test X server (HOSTLENS_TEST_DISPLAY is not set)";
    if (FindTool("xdotool").empty())
        GTEST_SKIP() << "xdotool is not installed";
    SlowMount share, disk;
    if (!share.Mount(SlowMount::Kind::Share, "490"))
        GTEST_SKIP() << share.why();
    if (!disk.Mount(SlowMount::Kind::BlockDevice, "hang"))
        GTEST_SKIP() << disk.why();
    // Processes the program leaves behind come to this one, which can then see them go.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const char shareLetter = LetterAt(share.mountPoint());
    const char diskLetter = LetterAt(disk.mountPoint());
    ASSERT_TRUE(shareLetter && diskLetter);

    proc::Background program({HOSTLENS_PROGRAM}, {{"DISPLAY", *display}},
                             HOSTLENS_ARTIFACTS "/fuse-window.log");
    const std::optional<std::string> window = e2e::WaitForWindow("Hostlens");
    ASSERT_TRUE(window) << "no window named Hostlens appeared";
    Pinger pinger(*display, std::stoul(*window));
    ASSERT_TRUE(pinger);

    // The share answers every report in 490 ms: each holds the window less than its budget.
    Keys(*window, std::string(1, static_cast<char>(std::tolower(shareLetter))));
    const std::optional<Clock::duration> slowShare = pinger.Slowest(3s);
    ASSERT_TRUE(slowShare) << "the window stopped answering with the slow share shown";
    EXPECT_LT(*slowShare, kEventLimit + kSlack) << Ms(*slowShare) << " ms";

    // The FUSE disk never answers: one report waits out its budget, the later ones not at all.
    Keys(*window, std::string(1, static_cast<char>(std::tolower(diskLetter))));
    const std::optional<Clock::duration> hungDisk = pinger.Slowest(3s);
    ASSERT_TRUE(hungDisk) << "the window stopped answering with the hung disk shown";
    EXPECT_LT(*hungDisk, kEventLimit + kSlack) << Ms(*hungDisk) << " ms";
    std::printf("slowest answer of the window: %.0f ms with the 490 ms share, %.0f ms with the "
                "hung disk\n",
                Ms(*slowShare), Ms(*hungDisk));

    // Exit, with the disk's query still stuck in the kernel: the program ends and is reaped.
    const auto asked = Clock::now();
    Keys(*window, "ctrl+q");
    const int status = program.waitFor(kExitLimit + kSlack);
    const auto ended = Clock::now() - asked;
    EXPECT_EQ(status, 0) << "not reaped within " << Ms(kExitLimit + kSlack) << " ms";
    EXPECT_LT(ended, kExitLimit + kSlack);
    std::printf("Exit to reaped: %.0f ms\n", Ms(ended));

    // The drive probe it left behind, still waiting for the disk, ends once the disk answers.
    const std::vector<pid_t> probes = ChildrenNamed("hostlens-drive-", true);
    ASSERT_EQ(probes.size(), 1u) << "no drive probe left behind by a stuck query";
    disk.SetDelay("0");
    bool probeEnded = false;
    proc::WaitUntil(
        [&] { return probeEnded = ::waitpid(probes[0], nullptr, WNOHANG) == probes[0]; }, 10s);
    EXPECT_TRUE(probeEnded);
}

} // namespace

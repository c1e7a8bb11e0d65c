// The Win32 drive source under Wine on a drive that stops answering: the project's slow FUSE
// filesystem (its statfs answers late, or never), mounted by the host on the folder the harness
// links to drive S. Mounting it needs root and the mount namespace scripts/wine-env.sh gives
// the run, so that only this run's Wine sees it. Checked, for a window's reports: a drive that
// answers late holds the window its short wait only and shows what came once the budget runs
// out, a stuck drive costs the next reports nothing while the other drives report in full, the
// drive is whole again once it answers, and a program ends at once while a query of its hangs.
#include "drive_report.h"
#include "drive_reports.h"
#include "drive_source_win32.h"
#include "regional_format_win32.h"
#include "window_thread_win32.h"

#include "wine_host.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

namespace
{

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const Win32RegionalFormat kEnglish(0x0409);
const std::string kMountPoint = std::string(HOSTLENS_WINE_DRIVES) + "/slow";
const std::string kControl = std::string(HOSTLENS_WINE_DRIVES) + "/slow.delay";

// The slow filesystem on drive S while this lives.
class SlowDrive
{
public:
    struct NotMounted {
        std::string why;
        bool cannot; // the machine cannot mount it here, rather than failed to
    };
    // Nothing when mounted.
    std::optional<NotMounted> Mount()
    {
        const char *mounts = std::getenv("HOSTLENS_WINE_MOUNTS");
        if (!mounts || std::string(mounts) != "private")
            return NotMounted{
                "the Wine run has no mount namespace of its own (scripts/wine-env.sh as root)",
                true};
        SetDelay("0");
        const std::optional<std::string> self = HostProcess();
        if (!self)
            return NotMounted{"this program's process on the host is unknown", false};
        // The daemon, and beside it a watcher that takes the mount down and ends once this
        // program has ended, even by a crash (a program with a query stuck in the filesystem
        // stays a zombie: that counts as ended). It watches this program's own process: the
        // shell's parent is Wine's launcher, which does not wait for it.
        const std::string daemon = std::string(HOSTLENS_TEST_SLOWFS) + " --control=" + kControl +
                                   " -f -o fsname=hostlens-slow " + kMountPoint;
        const std::string watcher =
            "while [ -d /proc/$p ] && ! grep -q '^[0-9]* ([^)]*) Z' /proc/$p/stat; do sleep 0.2; "
            "done; echo 0 >" +
            kControl + "; umount -l " + kMountPoint + "; kill $d";
        const std::string mounted = "for i in $(seq 200); do grep -q ' " + kMountPoint +
                                    " ' /proc/self/mountinfo && { echo mounted; exit; }; "
                                    "sleep 0.05; done; echo not mounted";
        const std::optional<std::string> said = winehost::commandOutput(
            "[ $(id -u) = 0 ] || { echo not root; exit; }; [ -c /dev/fuse ] || { echo no "
            "/dev/fuse; exit; }; p=" +
            *self + "; (" + daemon + " & d=$!; " + watcher + ") >/dev/null 2>&1 </dev/null & " +
            mounted);
        if (!said || *said != "mounted\n") {
            const std::string why = said.value_or("no answer");
            return NotMounted{"the slow filesystem: " + why,
                              why == "not root\n" || why == "no /dev/fuse\n"};
        }
        m_mounted = true;
        // Wine's server asks a filesystem what it is (statfs) when it opens a file there while
        // none is open, on the one thread that serves every Wine process: a filesystem that
        // hangs then holds them all, which is not what Windows does. So the drive's root is kept
        // open from here, while the drive still answers at once, and the queries that hang are
        // the program's own, as on Windows.
        m_root = CreateFileA("S:\\", FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (m_root == INVALID_HANDLE_VALUE)
            return NotMounted{"drive S cannot be opened", false};
        return std::nullopt;
    }

    // Milliseconds before statfs answers, or "hang"; written whole under another name and moved
    // in place, so the filesystem never reads half of it.
    void SetDelay(const std::string &delay)
    {
        const std::string control = winehost::windowsPath(kControl);
        std::ofstream(control + ".new", std::ios::trunc) << delay;
        MoveFileExA((control + ".new").c_str(), control.c_str(), MOVEFILE_REPLACE_EXISTING);
    }

    ~SlowDrive()
    {
        SetDelay("0");
        if (m_root != INVALID_HANDLE_VALUE)
            CloseHandle(m_root);
        if (m_mounted)
            winehost::commandOutput("umount -l " + kMountPoint);
    }

private:
    // This program's process id on the host: Wine opens a host file in the process that asks,
    // so /proc/self is this process there.
    static std::optional<std::string> HostProcess()
    {
        const std::optional<std::string> stat = winehost::readFile("Z:\\proc\\self\\stat");
        if (!stat)
            return std::nullopt;
        const std::string pid = stat->substr(0, stat->find(' '));
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        return pid;
    }

    bool m_mounted = false;
    HANDLE m_root = INVALID_HANDLE_VALUE;
};

class SlowDriveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const std::optional<SlowDrive::NotMounted> notMounted = m_drive.Mount()) {
            if (notMounted->cannot)
                GTEST_SKIP() << notMounted->why;
            FAIL() << notMounted->why;
        }
    }

    SlowDrive m_drive;
};

// A window's reports on the real source, on this thread's message loop.
struct Window {
    Window()
        : reports(source, thread, [this](const std::string &, const DriveFacts &facts) {
              fields = {};
              ApplyDriveFacts(facts, fields, kEnglish);
              ++shown;
          })
    {
    }
    // Asks for a report; true when it was shown before the call returned.
    bool Report(const std::string &letter)
    {
        const int before = shown;
        reports.Report(letter);
        return shown > before;
    }
    // Asks for a report and waits until it is shown.
    DiskFields Shown(const std::string &letter)
    {
        const int before = shown;
        if (!Report(letter)) {
            EXPECT_TRUE(winehost::pumpMessagesUntil([&] { return shown > before; }, 30s));
        }
        return fields;
    }
    bool WaitUntilIdle()
    {
        return winehost::pumpMessagesUntil([&] { return reports.Running() == 0; }, 30s);
    }

    Win32WindowThread thread;
    Win32DriveSource source;
    DiskFields fields;
    int shown = 0;
    DriveReports reports;
};

bool IsSerial(const std::string &text)
{
    return !text.empty() && text.find_first_not_of("-0123456789") == std::string::npos;
}

TEST_F(SlowDriveTest, ADriveThatStopsAnsweringCostsOneBudgetAndTheOtherDrivesStillReport)
{
    Window window;
    // Answering at once: the filesystem's own figures (10 MiB, 3 MiB of them free).
    const DiskFields whole = window.Shown("S");
    EXPECT_EQ(whole.lblDrive, "Hard Disk");
    EXPECT_TRUE(IsSerial(whole.lblSN)) << whole.lblSN;
    EXPECT_EQ(whole.lblFree, "3.00 MB");
    EXPECT_EQ(whole.lblTot, "10.00 MB");

    // Each statfs now answers after 2 s, far past the report's 500 ms.
    m_drive.SetDelay("2000");
    EXPECT_FALSE(window.Report("S")) << "the window waited for the drive";
    const DiskFields late = window.Shown("S");
    // What came in time: the type and serial number the drive gave a moment before (kept by the
    // source), or, where none were kept, not even the resolution (Wine's GetDrive asks the
    // filesystem) or the type without the drive's own facts; never the sizes from before.
    const DiskFields notFound{"not found", "", "", ""};
    const DiskFields notReady{"Hard Disk", "Unit not ready", "", ""};
    const DiskFields kept{"Hard Disk", whole.lblSN, "", ""};
    EXPECT_TRUE(late == kept || late == notFound || late == notReady)
        << late.lblDrive << " / " << late.lblSN;
    EXPECT_EQ(window.reports.Running(), 1);

    // While its calls hang, a report on it shows at once what they found and starts no other.
    EXPECT_TRUE(window.Report("S"));
    EXPECT_EQ(window.fields, late);
    EXPECT_EQ(window.reports.Running(), 1);

    // Meanwhile drive C reports in full, and a letter with no drive is not found.
    const DiskFields c = window.Shown("C");
    EXPECT_EQ(c.lblDrive, "Hard Disk");
    EXPECT_TRUE(IsSerial(c.lblSN)) << c.lblSN;
    EXPECT_NE(c.lblFree.find(" MB"), std::string::npos) << c.lblFree;
    EXPECT_NE(c.lblTot.find(" MB"), std::string::npos) << c.lblTot;
    EXPECT_EQ(window.Shown("Q"), notFound);

    // Once it answers again, its calls end and the next report shows it whole.
    m_drive.SetDelay("0");
    ASSERT_TRUE(window.WaitUntilIdle());
    EXPECT_EQ(window.Shown("S"), whole);
}

TEST_F(SlowDriveTest, AProgramEndsAtOnceWhileAQueryOfItsHangs)
{
    m_drive.SetDelay("hang");
    const std::string name = "hostlens-drive-exit-" + std::to_string(GetCurrentProcessId());
    HANDLE over = CreateEventA(nullptr, TRUE, FALSE, name.c_str());
    ASSERT_NE(over, nullptr);
    std::string line = winehost::windowsPath(HOSTLENS_DRIVE_EXIT);
    line = '"' + line + "\" S " + name;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION program{};
    ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &program));
    CloseHandle(program.hThread);

    // Its report ends within the budget; from there on, the program is ending.
    EXPECT_EQ(WaitForSingleObject(over, 20000), WAIT_OBJECT_0);
    const auto ending = Clock::now();
    EXPECT_EQ(WaitForSingleObject(program.hProcess, 10000), WAIT_OBJECT_0);
    EXPECT_LT(Clock::now() - ending, 1500ms);
    DWORD rc = 0;
    EXPECT_TRUE(GetExitCodeProcess(program.hProcess, &rc));
    EXPECT_EQ(rc, 3u); // it left a query behind
    CloseHandle(program.hProcess);
    CloseHandle(over);
}

} // namespace

// The drive report's costs: building the letter map from mount tables of growing size; one
// whole report on this machine's root filesystem with the real adapter and its drive probe, on
// the calling thread and as a window makes it (on a thread of its own, the window waiting for
// it); and how long a report holds the window's thread when the drive's filesystem answers in
// 490 ms or not at all.
#include "drive_map_linux.h"
#include "drive_report.h"
#include "drive_reports.h"
#include "drive_source_linux.h"
#include "mountinfo_linux.h"
#include "regional_format_qt.h"
#include "sysfs_block_linux.h"
#include "timed_gather.h"
#include "window_thread.h"

#include <condition_variable>
#include <deque>
#include <mutex>

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>

namespace
{

// A mount table of `count` lines mixed as on a busy host: pseudo and runtime filesystems, disks,
// bind mounts, network shares and container layers.
std::string MountTable(int count)
{
    std::string text =
        "1 0 259:2 / / rw,relatime shared:1 - ext4 /dev/nvme0n1p2 rw,errors=remount-ro\n";
    for (int i = 1; i < count; ++i) {
        const std::string id = std::to_string(100 + i);
        const std::string n = std::to_string(i);
        switch (i % 10) {
        case 0:
        case 1:
            text += id + " 1 8:" + n + " / /srv/disk" + n + " rw,relatime shared:" + n +
                    " - ext4 /dev/sd" + n + " rw\n";
            break;
        case 2:
            text += id + " 1 8:" + std::to_string(i - 1) + " /www /var/www" + n +
                    " rw,relatime shared:" + n + " - ext4 /dev/sd" + n + " rw\n";
            break;
        case 3:
            text += id + " 1 0:" + n + " / /mnt/share" + n + " rw,relatime shared:" + n +
                    " - nfs4 fs.example.lan:/export/" + n +
                    " rw,vers=4.2,rsize=1048576,wsize=1048576,hard,proto=tcp,timeo=600\n";
            break;
        case 4:
            text += id + " 1 0:" + n + " / /run/user/" + n +
                    " rw,nosuid,nodev,relatime shared:" + n +
                    " - tmpfs tmpfs rw,size=1626768k,mode=700,uid=1000,gid=1000,inode64\n";
            break;
        case 5:
            text += id + " 1 0:" + n + " / /var/lib/docker/overlay2/" + n +
                    "/merged rw,relatime - overlay overlay "
                    "rw,lowerdir=/l/a:/l/b,upperdir=/u,workdir=/w\n";
            break;
        case 6:
            text += id + " 1 0:" + n + " / /sys/fs/cgroup/unit" + n +
                    " rw,nosuid,nodev,noexec,relatime shared:" + n + " - cgroup2 cgroup2 rw\n";
            break;
        case 7:
            text += id + " 1 0:" + n + " / /media/anna/USB\\040" + n +
                    " rw,nosuid,nodev,relatime - vfat /dev/sdz" + n + " rw,uid=1000,gid=1000\n";
            break;
        default:
            text += id + " 1 0:" + n + " / /proc/fs" + n + " rw,relatime - proc proc rw\n";
            break;
        }
    }
    return text;
}

void BM_BuildDriveMap(benchmark::State &state)
{
    const std::string text = MountTable(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::vector<DriveEntry> drives = BuildDriveMap(ParseMountInfo(text), {});
        benchmark::DoNotOptimize(drives);
    }
    state.SetComplexityN(state.range(0));
    state.counters["mounts"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_BuildDriveMap)->Arg(10)->Arg(100)->Arg(1000)->Complexity(benchmark::oN);

LinuxDriveSource::Options WithProbe()
{
    LinuxDriveSource::Options o;
    o.probeProgram = HOSTLENS_DRIVE_PROBE;
    return o;
}

void ReportOn(benchmark::State &state, const char *letter, LinuxDriveSource::Options options)
{
    LinuxDriveSource source(std::move(options));
    const QtRegionalFormat format;
    DiskFields fields;
    for (auto _ : state) {
        std::string where = ReportDrive(source, letter, fields, format);
        benchmark::DoNotOptimize(where);
    }
    state.SetLabel(fields.lblDrive + " | " + fields.lblSN + " | " + fields.lblFree + " | " +
                   fields.lblTot);
}

// The whole report on drive C on the calling thread.
void BM_ReportDriveRoot(benchmark::State &state)
{
    ReportOn(state, "C", WithProbe());
}
BENCHMARK(BM_ReportDriveRoot)->MeasureProcessCPUTime()->UseRealTime();

// A letter that names no drive.
void BM_ReportDriveMissing(benchmark::State &state)
{
    ReportOn(state, "Q", WithProbe());
}
BENCHMARK(BM_ReportDriveMissing)->MeasureProcessCPUTime()->UseRealTime();

// The window's thread of a benchmark: what is handed over waits for Drain.
class QueuedThread : public WindowThread
{
public:
    void Post(std::function<void()> call) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_calls.push_back(std::move(call));
        }
        m_arrived.notify_all();
    }
    void PostAfter(std::chrono::milliseconds delay, std::function<void()> call) override
    {
        m_timers.push_back({std::chrono::steady_clock::now() + delay, std::move(call)});
    }
    // Runs what comes until `done` holds.
    void Drain(const std::function<bool()> &done)
    {
        while (!done()) {
            std::vector<std::function<void()>> ready;
            {
                std::unique_lock lock(m_mutex);
                m_arrived.wait_for(lock, std::chrono::milliseconds(5),
                                   [&] { return !m_calls.empty(); });
                ready.assign(m_calls.begin(), m_calls.end());
                m_calls.clear();
            }
            const auto now = std::chrono::steady_clock::now();
            for (auto it = m_timers.begin(); it != m_timers.end();) {
                if (it->first <= now) {
                    ready.push_back(std::move(it->second));
                    it = m_timers.erase(it);
                } else {
                    ++it;
                }
            }
            for (auto &call : ready)
                call();
        }
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::deque<std::function<void()>> m_calls;
    std::vector<std::pair<std::chrono::steady_clock::time_point, std::function<void()>>> m_timers;
};

// A report on `letter` as a window makes it, a report a round; the time is how long each report
// holds the window's thread (the wait for what comes later is not counted).
void WindowReportsOn(benchmark::State &state, const char *letter, LinuxDriveSource::Options options)
{
    LinuxDriveSource source(std::move(options));
    QueuedThread thread;
    const QtRegionalFormat format;
    DiskFields fields;
    int shown = 0;
    DriveReports reports(source, thread, [&](const std::string &, const DriveFacts &facts) {
        ApplyDriveFacts(facts, fields, format);
        ++shown;
    });
    for (auto _ : state) {
        const int before = shown;
        reports.Report(letter);
        state.PauseTiming();
        thread.Drain([&] { return shown > before; });
        state.ResumeTiming();
    }
    state.SetLabel(fields.lblDrive + " | " + fields.lblSN + " | " + fields.lblFree + " | " +
                   fields.lblTot);
}

// The report the timer runs every second, on drive C, as the program runs it.
void BM_WindowReportDriveRoot(benchmark::State &state)
{
    WindowReportsOn(state, "C", WithProbe());
}
BENCHMARK(BM_WindowReportDriveRoot)->MeasureProcessCPUTime()->UseRealTime();

// A network share (the server fixture's E:) whose statfs answers after `delay`, or never
// (negative).
LinuxDriveSource::Options SlowShare(std::chrono::milliseconds delay)
{
    LinuxDriveSource::Options o;
    o.mountInfoPath = HOSTLENS_DISK_FIXTURES "/debian12-server.mountinfo";
    o.sysfsRoot = HOSTLENS_DISK_FIXTURES "/sysfs-server";
    o.readFacts = [delay](const VolumeRef &) -> std::optional<VolumeFacts> {
        std::this_thread::sleep_for(delay.count() < 0 ? std::chrono::hours(1) : delay);
        return VolumeFacts{1 << 18, 1ull << 21, 4096, 7};
    };
    return o;
}

void BM_WindowReportShare490ms(benchmark::State &state)
{
    WindowReportsOn(state, "E", SlowShare(std::chrono::milliseconds(490)));
}
BENCHMARK(BM_WindowReportShare490ms)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

// The first report waits its 50 ms; the later ones find the drive stuck.
void BM_WindowReportHungShare(benchmark::State &state)
{
    WindowReportsOn(state, "E", SlowShare(std::chrono::milliseconds(-1)));
}
BENCHMARK(BM_WindowReportHungShare)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

// The parts of a report on the calling thread: the mount table, and the scan of sysfs for
// optical and removable disks.
void BM_ReadMountTable(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadDriveMap("/proc/self/mountinfo", "/nonexistent"));
}
BENCHMARK(BM_ReadMountTable);

void BM_ScanRemovableDisks(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadRemovableDisks("/sys"));
}
BENCHMARK(BM_ScanRemovableDisks);

// What the gathering itself costs a report: a job that does nothing, on a thread of its own.
void BM_TimedGatherEmptyJob(benchmark::State &state)
{
    TimedGather gather;
    for (auto _ : state) {
        benchmark::DoNotOptimize(gather.Run(
            "C", [] {}, TimedGather::Clock::now() + std::chrono::seconds(10)));
    }
}
BENCHMARK(BM_TimedGatherEmptyJob)->MeasureProcessCPUTime()->UseRealTime();

} // namespace

BENCHMARK_MAIN();

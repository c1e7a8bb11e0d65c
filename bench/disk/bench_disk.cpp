// The drive report's costs: building the letter map from mount tables of growing size; one
// whole report on this machine's root filesystem with the real adapter, through the drive
// probe as the program makes it and on a thread of the program for comparison; and how long a
// report holds its caller when the drive's filesystem answers in 490 ms or not at all.
#include "drive_map_linux.h"
#include "drive_report.h"
#include "drive_source_linux.h"
#include "mountinfo_linux.h"
#include "regional_format_qt.h"
#include "sysfs_block_linux.h"
#include "timed_gather.h"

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

LinuxDriveSource::Options WithoutProbe()
{
    LinuxDriveSource::Options o;
    o.probeProgram = "";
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

// The report the timer runs every second, on drive C, as the program runs it.
void BM_ReportDriveRoot(benchmark::State &state)
{
    ReportOn(state, "C", WithProbe());
}
BENCHMARK(BM_ReportDriveRoot)->MeasureProcessCPUTime()->UseRealTime();

// The same with the queries on a thread of the program instead of the probe.
void BM_ReportDriveRootInProcess(benchmark::State &state)
{
    ReportOn(state, "C", WithoutProbe());
}
BENCHMARK(BM_ReportDriveRootInProcess)->MeasureProcessCPUTime()->UseRealTime();

// A letter that names no drive.
void BM_ReportDriveMissing(benchmark::State &state)
{
    ReportOn(state, "Q", WithProbe());
}
BENCHMARK(BM_ReportDriveMissing)->MeasureProcessCPUTime()->UseRealTime();

// A network share (the server fixture's E:) whose statfs answers after `delay`, or never
// (negative): the time one report holds its caller.
void ReportOnSlowShare(benchmark::State &state, std::chrono::milliseconds delay)
{
    LinuxDriveSource::Options o;
    o.mountInfoPath = HOSTLENS_DISK_FIXTURES "/debian12-server.mountinfo";
    o.sysfsRoot = HOSTLENS_DISK_FIXTURES "/sysfs-server";
    o.probe = [delay](const VolumeRef &) -> std::optional<VolumeFacts> {
        std::this_thread::sleep_for(delay.count() < 0 ? std::chrono::hours(1) : delay);
        return VolumeFacts{1 << 30, 1ull << 33, 7};
    };
    ReportOn(state, "E", std::move(o));
}

void BM_ReportDriveShare490ms(benchmark::State &state)
{
    ReportOnSlowShare(state, std::chrono::milliseconds(490));
}
BENCHMARK(BM_ReportDriveShare490ms)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

// The first report waits out its budget; the later ones find the drive stuck.
void BM_ReportDriveHungShare(benchmark::State &state)
{
    ReportOnSlowShare(state, std::chrono::milliseconds(-1));
}
BENCHMARK(BM_ReportDriveHungShare)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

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

// What one drive report costs the Windows build, run under Wine in a prefix of the build (see
// bench_wine_window): the scripting runtime's calls for drive C, made as the window's reports
// make them, on a worker thread that the caller waits for, with a source that keeps its answers
// and one that asks everything each time. Per report: the time it took and the CPU time of this
// process (the Wine server's share is not in it), medians of R rounds of N reports.
//   bench_drive_win32 [--reports N] [--rounds R]
#include "drive_report.h"
#include "drive_source_win32.h"
#include "process_cpu_win32.h"
#include "timed_gather.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

struct Cost {
    double wallMicros = 0;
    double cpuMicros = 0;
};

Cost Round(Win32DriveSource &source, TimedGather &worker, int reports)
{
    const double cpu0 = ProcessCpuSeconds();
    const auto t0 = Clock::now();
    for (int i = 0; i < reports; ++i) {
        DriveFacts facts;
        worker.Run(
            "C", [&] { facts = GatherDriveFacts(source.CreateFileSystemObject(), "C"); },
            Clock::now() + std::chrono::seconds(5));
        if (!facts.serial)
            std::fprintf(stderr, "drive C gave no serial number\n");
    }
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    return {wall * 1e6 / reports, (ProcessCpuSeconds() - cpu0) * 1e6 / reports};
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    int reports = 200, rounds = 5;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--reports") && i + 1 < argc)
            reports = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
    }
    Win32DriveSource::Options asking;
    asking.keepFor = std::chrono::milliseconds(0);
    Win32DriveSource keeping, fresh(asking);
    TimedGather worker;
    std::vector<double> wall[2], cpu[2];
    for (int round = 0; round < rounds; ++round) {
        Win32DriveSource *sources[] = {&fresh, &keeping};
        for (int k = 0; k < 2; ++k) {
            const Cost cost = Round(*sources[k], worker, reports);
            wall[k].push_back(cost.wallMicros);
            cpu[k].push_back(cost.cpuMicros);
        }
    }
    std::printf("drive C, %d rounds of %d reports, medians per report:\n", rounds, reports);
    const char *labels[] = {"asked in full", "answers kept"};
    for (int k = 0; k < 2; ++k)
        std::printf("  %-14s %8.0f us taken, %8.0f us CPU in this process\n", labels[k],
                    Median(wall[k]), Median(cpu[k]));
    return 0;
}

// Mode-catalogue enumeration on a real X server beside the xrandr command listing the same server,
// in one run. The display comes from HOSTLENS_TEST_DISPLAY, else DISPLAY; without one it skips.
//   bench_display [benchmark options]
#include "display_driver_xrandr.h"
#include "display_modes.h"
#include "form_controls.h"
#include "message_box.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

extern char **environ;

namespace
{

std::string g_display;

class QuietBoxes : public MessageBoxPort
{
public:
    int MsgBox(const std::string &, int) override { return MsgBoxResult::Ok; }
};

class CountingList : public ListControl
{
public:
    void Clear() override { items = 0; }
    void AddItem(const std::string &) override { ++items; }
    void setItemDetail(int32_t, const std::string &) override {}
    void SetListIndex(int32_t index) override { selected = index; }
    int items = 0;
    int32_t selected = -1;
};

void BM_ListDisplayModes(benchmark::State &state)
{
    XrandrDisplayDriver driver(g_display);
    QuietBoxes boxes;
    DisplayModeCatalogue module(driver, boxes);
    std::vector<std::string> texts;
    for (auto _ : state) {
        module.ListDisplayModes(texts);
        benchmark::DoNotOptimize(texts.data());
    }
    state.counters["modes"] = static_cast<double>(texts.size());
}

// What the main window does per list: both passes, the descriptions, the mode in force.
void BM_FillModeList(benchmark::State &state)
{
    XrandrDisplayDriver driver(g_display);
    QuietBoxes boxes;
    DisplayModeCatalogue module(driver, boxes);
    CountingList list;
    for (auto _ : state)
        module.FillModeList(list);
    state.counters["modes"] = list.items;
}

// The same listing with a connection opened and closed around it, to weigh keeping one open.
void BM_FillModeListNewConnection(benchmark::State &state)
{
    QuietBoxes boxes;
    CountingList list;
    for (auto _ : state) {
        XrandrDisplayDriver driver(g_display);
        DisplayModeCatalogue module(driver, boxes);
        module.FillModeList(list);
    }
    state.counters["modes"] = list.items;
}

// `xrandr -d DISPLAY`, started without a shell, its listing thrown away, waited for.
void BM_XrandrCommand(benchmark::State &state)
{
    std::string program = "xrandr", flag = "-d", name = g_display;
    char *argv[] = {program.data(), flag.data(), name.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t pid = -1;
        if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv, environ) != 0) {
            state.SkipWithError("cannot start xrandr");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("xrandr failed");
            break;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
}

BENCHMARK(BM_ListDisplayModes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillModeList)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillModeListNewConnection)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_XrandrCommand)->Unit(benchmark::kMicrosecond);

// Prints as usual and keeps each benchmark's real time per iteration for the closing ratios.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                realUs[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    std::map<std::string, double> realUs;
};

} // namespace

int main(int argc, char **argv)
{
    for (const char *var : {"HOSTLENS_TEST_DISPLAY", "DISPLAY"}) {
        const char *v = std::getenv(var);
        if (v && *v) {
            g_display = v;
            break;
        }
    }
    if (g_display.empty()) {
        std::printf(
            "bench_display: skipped, no X display (set HOSTLENS_TEST_DISPLAY or DISPLAY)\n");
        return 0;
    }
    if (!XrandrDisplayDriver(g_display).isUsable()) {
        std::printf("bench_display: skipped, %s cannot be used (no server, or no RandR 1.2)\n",
                    g_display.c_str());
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::printf("display %s\n", g_display.c_str());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto &t = reporter.realUs;
    auto ratio = [&t](const char *a, const char *b) {
        if (t.count(a) && t.count(b) && t.at(b) > 0)
            std::printf("%s / %s = %.2f\n", a, b, t.at(a) / t.at(b));
    };
    ratio("BM_XrandrCommand", "BM_FillModeList");
    ratio("BM_XrandrCommand", "BM_ListDisplayModes");
    ratio("BM_FillModeListNewConnection", "BM_FillModeList");
    return 0;
}

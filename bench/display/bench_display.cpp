// Mode-catalogue enumeration on a real X server beside the xrandr command listing the same server,
// in one run. The display comes from HOSTLENS_TEST_DISPLAY, else DISPLAY; without one those
// skip. Beside them, the same listing through the Wayland drivers: on the tests' fake compositor
// (wlroots and KDE, six modes) and on the real compositors it starts headless when they are
// installed (sway, kwin_wayland, Weston), each also with a connection of its own per listing;
// and, where the session bus in DBUS_SESSION_BUS_ADDRESS has mutter's display configuration on
// it, the same through the GNOME driver.
//   bench_display [benchmark options]
#include "display_driver_gnome_qt.h"
#include "display_driver_xrandr.h"
#include "display_drivers_wayland.h"
#include "display_modes.h"
#include "form_controls.h"
#include "message_box.h"

#include <QCoreApplication>
#include <QDBusConnection>

#include <benchmark/benchmark.h>

#ifdef HOSTLENS_BENCH_WAYLAND_RIGS
#include "wayland_rigs.h"
#endif

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

extern char **environ;

namespace
{

std::string g_display;
std::optional<QDBusConnection> g_bus; // with mutter's display configuration on it

class QuietBoxes : public MessageBoxPort
{
public:
    MsgBoxResult MsgBox(const std::string &, MsgBoxStyle) override { return MsgBoxResult::Ok; }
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

// The catalogue's listing through `driver`, once per iteration.
void ListThrough(benchmark::State &state, DisplayPort &driver)
{
    QuietBoxes boxes;
    DisplayModeCatalogue module(driver, boxes);
    std::vector<std::string> texts;
    for (auto _ : state) {
        module.ListDisplayModes(texts);
        benchmark::DoNotOptimize(texts.data());
    }
    state.counters["modes"] = static_cast<double>(texts.size());
}

// What the main window does per list through `driver`: both passes, the descriptions, the mode
// in force.
void FillThrough(benchmark::State &state, DisplayPort &driver)
{
    QuietBoxes boxes;
    DisplayModeCatalogue module(driver, boxes);
    CountingList list;
    for (auto _ : state)
        module.FillModeList(list);
    state.counters["modes"] = list.items;
}

void BM_ListDisplayModes(benchmark::State &state)
{
    XrandrDisplayDriver driver(g_display);
    ListThrough(state, driver);
}

void BM_FillModeList(benchmark::State &state)
{
    XrandrDisplayDriver driver(g_display);
    FillThrough(state, driver);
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

// What the main window does per list, through a Wayland driver on the compositor at `socket`.
void waylandFillModeList(benchmark::State &state, const std::string &socket, bool newConnection)
{
    QuietBoxes boxes;
    CountingList list;
    std::unique_ptr<DisplayPort> kept = newConnection ? nullptr : OpenWaylandDisplayDriver(socket);
    for (auto _ : state) {
        std::unique_ptr<DisplayPort> fresh =
            newConnection ? OpenWaylandDisplayDriver(socket) : nullptr;
        DisplayPort *driver = newConnection ? fresh.get() : kept.get();
        if (!driver) {
            state.SkipWithError("no Wayland connection");
            break;
        }
        DisplayModeCatalogue module(*driver, boxes);
        module.FillModeList(list);
    }
    state.counters["modes"] = list.items;
}

void registerWayland(const std::string &name, const std::string &socket)
{
    benchmark::RegisterBenchmark(("BM_WaylandFillModeList/" + name).c_str(), waylandFillModeList,
                                 socket, false)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("BM_WaylandFillModeListNewConnection/" + name).c_str(),
                                 waylandFillModeList, socket, true)
        ->Unit(benchmark::kMicrosecond);
}

// The same two through mutter's display configuration: one GetCurrentState per listing, one more
// for the mode in force.
void BM_GnomeListDisplayModes(benchmark::State &state)
{
    GnomeDisplayDriver driver(*g_bus, 32);
    ListThrough(state, driver);
}

void BM_GnomeFillModeList(benchmark::State &state)
{
    GnomeDisplayDriver driver(*g_bus, 32);
    FillThrough(state, driver);
}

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
    QCoreApplication app(argc, argv); // for the session bus
    for (const char *var : {"HOSTLENS_TEST_DISPLAY", "DISPLAY"}) {
        const char *v = std::getenv(var);
        if (v && *v) {
            g_display = v;
            break;
        }
    }
    if (g_display.empty()) {
        std::printf("bench_display: XRandR skipped, no X display (set HOSTLENS_TEST_DISPLAY or "
                    "DISPLAY)\n");
    } else if (!XrandrDisplayDriver(g_display).isUsable()) {
        std::printf("bench_display: XRandR skipped, %s cannot be used (no server, or no RandR "
                    "1.2)\n",
                    g_display.c_str());
    } else {
        std::printf("display %s\n", g_display.c_str());
        benchmark::RegisterBenchmark("BM_ListDisplayModes", BM_ListDisplayModes)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("BM_FillModeList", BM_FillModeList)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("BM_FillModeListNewConnection", BM_FillModeListNewConnection)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("BM_XrandrCommand", BM_XrandrCommand)
            ->Unit(benchmark::kMicrosecond);
    }

#ifdef HOSTLENS_BENCH_WAYLAND_RIGS
    // The compositors live until the benchmarks have run.
    std::vector<wlrig::Rig> rigs;
    auto add = [&rigs](const std::string &name, wlrig::Rig rig) {
        if (!rig) {
            std::printf("bench_display: %s skipped: %s\n", name.c_str(), rig.failure.c_str());
            return;
        }
        const std::string socket = rig.fake ? rig.fake->socketPath() : rig.real->socketPath();
        rig.driver.reset();
        registerWayland(name, socket);
        rigs.push_back(std::move(rig));
    };
    add("FakeWlroots", wlrig::fakeWlroots(wlrig::fakeHeads(2, 6)));
    add("FakePlasma", wlrig::fakePlasma(wlrig::fakeHeads(2, 6)));
    if (wltools::PrivateSway::installed())
        add("Sway", wlrig::sway(1));
    if (wltools::PrivateKwin::installed())
        add("Kwin", wlrig::kwin(2));
    if (wltools::PrivateWeston::installed())
        add("Weston", wlrig::weston());
#else
    if (const char *socket = std::getenv("WAYLAND_DISPLAY"); socket && *socket)
        registerWayland("WaylandDisplay", socket);
#endif

    if (const char *address = std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
        QDBusConnection bus =
            QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("bench"));
        if (HasGnomeDisplayConfig(bus, 1000)) {
            g_bus = bus;
            benchmark::RegisterBenchmark("BM_GnomeListDisplayModes", BM_GnomeListDisplayModes)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark("BM_GnomeFillModeList", BM_GnomeFillModeList)
                ->Unit(benchmark::kMicrosecond);
        }
    }
    if (!g_bus)
        std::printf("GNOME driver: skipped, no mutter on the session bus\n");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto &t = reporter.realUs;
    auto ratio = [&t](const std::string &a, const std::string &b) {
        if (t.count(a) && t.count(b) && t.at(b) > 0)
            std::printf("%s / %s = %.2f\n", a.c_str(), b.c_str(), t.at(a) / t.at(b));
    };
    ratio("BM_XrandrCommand", "BM_FillModeList");
    ratio("BM_XrandrCommand", "BM_ListDisplayModes");
    ratio("BM_FillModeListNewConnection", "BM_FillModeList");
    for (const char *name : {"FakeWlroots", "FakePlasma", "Sway", "Kwin", "Weston"})
        ratio(std::string("BM_WaylandFillModeList/") + name, "BM_FillModeList");
    ratio("BM_GnomeFillModeList", "BM_FillModeList");
    ratio("BM_GnomeListDisplayModes", "BM_ListDisplayModes");
    return 0;
}

// hostlens.exe under Wine beside a bare Win32 window of the same size with 30 static controls
// (hostlens_bare_window.exe), on the X server of DISPLAY, in the Wine prefix of WINEPREFIX (run it
// under scripts/wine-env.sh, whose Wine server stays up between the runs):
//   bench_wine_window [--rounds N] [--idle SECONDS] [--idle-rounds M] BARE_EXE HOSTLENS_EXE
// - Start: from starting the program to the X server's notice that its main window is mapped,
//   in N alternating rounds (9: 18 runs); the medians and their ratio.
// - Idle: once the window has been up a while, the CPU time over SECONDS (10) of the program's
//   process and of the rest of the prefix's Wine (its server, which serves every Wine call the
//   program makes, and its services, which serve its device and volume queries), from the
//   kernel's per-thread run times, as a share of one core; M (3) alternating runs each, medians.
// Each program runs through the Wine loader of its own width; every process started is ended
// before the next starts, whatever happens.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace
{

using Clock = std::chrono::steady_clock;

struct Program {
    const char *label;
    std::string exe;
    const char *caption; // the main window's, as Wine names its X window
};

// The loader of the executable's width, from its PE header's machine field.
std::string loaderFor(const std::string &exe)
{
    std::ifstream in(exe, std::ios::binary);
    unsigned char header[0x40] = {};
    in.read(reinterpret_cast<char *>(header), sizeof header);
    const unsigned offset = header[0x3c] | header[0x3d] << 8 | header[0x3e] << 16 | header[0x3f] << 24;
    unsigned char pe[6] = {};
    in.seekg(offset);
    in.read(reinterpret_cast<char *>(pe), sizeof pe);
    const unsigned machine = pe[4] | pe[5] << 8;
    if (machine == 0x8664) {
        if (access("/usr/lib/wine/wine64", X_OK) == 0)
            return "/usr/lib/wine/wine64";
        return "wine64";
    }
    return "wine";
}

// One started program, in a process group of its own, killed and reaped when this goes.
class Started
{
public:
    explicit Started(const Program &program)
    {
        std::string loader = loaderFor(program.exe), exe = program.exe;
        char *argv[] = {loader.data(), exe.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        if (posix_spawnp(&m_pid, argv[0], &actions, &attributes, argv, environ) != 0)
            m_pid = -1;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Started()
    {
        if (m_pid <= 0)
            return;
        kill(-m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    Started(const Started &) = delete;
    Started &operator=(const Started &) = delete;
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
};

// Top-level windows being mapped and destroyed on the X server.
class MapWatch
{
public:
    MapWatch() : m_display(XOpenDisplay(nullptr))
    {
        if (m_display)
            XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureNotifyMask);
    }
    ~MapWatch()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    bool usable() const { return m_display != nullptr; }

    // Throws away what has been announced so far.
    void drain()
    {
        XSync(m_display, False);
        XEvent event;
        while (XPending(m_display))
            XNextEvent(m_display, &event);
    }

    // Waits for a window of this caption to be mapped; its id, or 0 at the deadline.
    Window waitMapped(const char *caption, Clock::time_point deadline)
    {
        XEvent event;
        while (next(event, deadline)) {
            if (event.type != MapNotify)
                continue;
            char *name = nullptr;
            const bool named = XFetchName(m_display, event.xmap.window, &name) && name &&
                               std::strcmp(name, caption) == 0;
            if (name)
                XFree(name);
            if (named)
                return event.xmap.window;
        }
        return 0;
    }

    // Waits for the window to go (its program killed and cleaned up after).
    void waitGone(Window window, Clock::time_point deadline)
    {
        XEvent event;
        while (next(event, deadline))
            if ((event.type == DestroyNotify && event.xdestroywindow.window == window) ||
                (event.type == UnmapNotify && event.xunmap.window == window))
                return;
    }

private:
    bool next(XEvent &event, Clock::time_point deadline)
    {
        while (!XPending(m_display)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - Clock::now());
            if (left.count() <= 0)
                return false;
            pollfd fd{ConnectionNumber(m_display), POLLIN, 0};
            poll(&fd, 1, static_cast<int>(left.count()));
        }
        XNextEvent(m_display, &event);
        return true;
    }

    Display *m_display;
};

// Nanoseconds on a CPU of every thread of a process.
std::optional<long long> runNanoseconds(pid_t pid)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR *dir = opendir(tasks.c_str());
    if (!dir)
        return std::nullopt;
    long long total = 0;
    while (dirent *entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream in(tasks + "/" + entry->d_name + "/schedstat");
        long long ns = 0;
        if (in >> ns)
            total += ns;
    }
    closedir(dir);
    return total;
}

// The prefix's Wine processes: its server (whose working folder Wine names by the prefix's
// device and inode, "server-DEV-INODE" in hexadecimal) and every Wine process started with the
// prefix in its environment (the services, the desktop, the programs).
std::vector<pid_t> wineProcesses()
{
    const char *prefix = std::getenv("WINEPREFIX");
    struct stat st{};
    if (!prefix || stat(prefix, &st) != 0)
        return {};
    char folder[64];
    std::snprintf(folder, sizeof folder, "/server-%llx-%llx",
                  static_cast<unsigned long long>(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    const std::string wanted = std::string("WINEPREFIX=") + prefix;
    std::vector<pid_t> found;
    DIR *proc = opendir("/proc");
    while (proc) {
        dirent *entry = readdir(proc);
        if (!entry)
            break;
        const pid_t pid = std::atoi(entry->d_name);
        if (pid <= 0)
            continue;
        const std::string base = "/proc/" + std::to_string(pid);
        char link[4096];
        ssize_t n = readlink((base + "/exe").c_str(), link, sizeof link - 1);
        if (n <= 0 || std::string(link, static_cast<size_t>(n)).find("wine") == std::string::npos)
            continue;
        n = readlink((base + "/cwd").c_str(), link, sizeof link - 1);
        bool ours = n > 0 && std::string(link, static_cast<size_t>(n)).ends_with(folder);
        std::ifstream environment(base + "/environ", std::ios::binary);
        for (std::string variable; !ours && std::getline(environment, variable, '\0');)
            ours = variable == wanted;
        if (ours)
            found.push_back(pid);
    }
    if (proc)
        closedir(proc);
    return found;
}

// Nanoseconds on a CPU of the prefix's Wine processes but one.
long long wineNanoseconds(pid_t except)
{
    long long total = 0;
    for (pid_t pid : wineProcesses())
        if (pid != except)
            total += runNanoseconds(pid).value_or(0);
    return total;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0.0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Seconds from the start to the main window's mapping; nothing when it did not map in time.
std::optional<double> timeToMap(MapWatch &watch, const Program &program)
{
    watch.drain();
    Window window = 0;
    double seconds = 0;
    {
        const auto started = Clock::now();
        Started process(program);
        if (process.pid() <= 0)
            return std::nullopt;
        window = watch.waitMapped(program.caption, started + std::chrono::seconds(30));
        seconds = std::chrono::duration<double>(Clock::now() - started).count();
    }
    if (!window)
        return std::nullopt;
    watch.waitGone(window, Clock::now() + std::chrono::seconds(5));
    return seconds;
}

struct Idle {
    double programPercent = 0;
    double winePercent = 0; // the rest of Wine: its server and services
};

// The CPU time over `seconds` of the program's process and of the rest of Wine, as shares of
// one core.
std::optional<Idle> idleCost(MapWatch &watch, const Program &program, double seconds)
{
    watch.drain();
    Started process(program);
    if (process.pid() <= 0 ||
        !watch.waitMapped(program.caption, Clock::now() + std::chrono::seconds(30)))
        return std::nullopt;
    std::this_thread::sleep_for(std::chrono::seconds(3)); // past the start and the first ticks
    const auto p0 = runNanoseconds(process.pid());
    const long long w0 = wineNanoseconds(process.pid());
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const auto p1 = runNanoseconds(process.pid());
    const long long w1 = wineNanoseconds(process.pid());
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count() * 1e9;
    if (!p0 || !p1)
        return std::nullopt;
    return Idle{100.0 * static_cast<double>(*p1 - *p0) / wall,
                100.0 * static_cast<double>(w1 - w0) / wall};
}

} // namespace

int main(int argc, char **argv)
{
    int rounds = 9;
    int idleRounds = 3;
    double idleSeconds = 10;
    std::vector<std::string> exes;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--idle" && i + 1 < argc)
            idleSeconds = std::max(1.0, std::atof(argv[++i]));
        else if (arg == "--idle-rounds" && i + 1 < argc)
            idleRounds = std::max(1, std::atoi(argv[++i]));
        else
            exes.push_back(arg);
    }
    if (exes.size() != 2 || !std::getenv("WINEPREFIX")) {
        std::fprintf(stderr, "usage (under scripts/wine-env.sh): bench_wine_window [--rounds N] "
                             "[--idle SECONDS] [--idle-rounds M] BARE_EXE HOSTLENS_EXE\n");
        return 2;
    }
    MapWatch watch;
    if (!watch.usable()) {
        std::printf("bench_wine_window: skipped, no X display\n");
        return 0;
    }
    const Program bare{"bare window", exes[0], "Hostlens bare window"};
    const Program hostlens{"hostlens.exe", exes[1], "Hostlens"};
    std::printf("display %s, %s\n", std::getenv("DISPLAY"), loaderFor(hostlens.exe).c_str());

    // One unmeasured run each: the first start of a program loads its file and Wine's DLLs from
    // disk.
    timeToMap(watch, bare);
    timeToMap(watch, hostlens);
    std::vector<double> bareTimes, hostlensTimes;
    for (int round = 0; round < rounds; ++round) {
        for (const Program *program : {&bare, &hostlens}) {
            const std::optional<double> t = timeToMap(watch, *program);
            if (!t) {
                std::printf("%s: no window within 30 s\n", program->label);
                return 1;
            }
            (program == &bare ? bareTimes : hostlensTimes).push_back(*t);
        }
    }
    const double b = median(bareTimes), h = median(hostlensTimes);
    std::printf("start to map, median of %d runs each, alternating:\n", rounds);
    std::printf("  %-14s %7.3f s\n  %-14s %7.3f s\n  ratio %.2f (goal: 1.5 at most)\n", bare.label,
                b, hostlens.label, h, b > 0 ? h / b : 0.0);

    // The rest of Wine costs something whatever runs (its server wakes every 16 ms to update
    // the time it shares with its processes), and so it does beside the bare window; what
    // hostlens.exe costs is its own process and what the rest of Wine takes beyond that.
    std::printf("idle, %d alternating runs of %.0f s each, medians, share of one core:\n",
                idleRounds, idleSeconds);
    std::vector<double> ownBare, ownHostlens, wineBare, wineHostlens;
    for (int round = 0; round < idleRounds; ++round) {
        for (const Program *program : {&bare, &hostlens}) {
            const std::optional<Idle> idle = idleCost(watch, *program, idleSeconds);
            if (!idle) {
                std::printf("%s: could not be measured\n", program->label);
                return 1;
            }
            (program == &bare ? ownBare : ownHostlens).push_back(idle->programPercent);
            (program == &bare ? wineBare : wineHostlens).push_back(idle->winePercent);
        }
    }
    const double restBare = median(wineBare), restHostlens = median(wineHostlens);
    std::printf("  %-14s program %.3f%%, the rest of Wine %.3f%%\n", bare.label, median(ownBare),
                restBare);
    std::printf("  %-14s program %.3f%%, the rest of Wine %.3f%%\n", hostlens.label,
                median(ownHostlens), restHostlens);
    std::printf("  hostlens.exe all told: %.3f%% (its process, and the rest of Wine beyond the "
                "bare window's; goal: under 0.2%%)\n",
                median(ownHostlens) + restHostlens - restBare);
    return 0;
}

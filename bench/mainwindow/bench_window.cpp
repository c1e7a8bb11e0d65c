// The real program's window measured from outside, on an X server (HOSTLENS_TEST_DISPLAY, else
// DISPLAY):
//
//   bench_window idle [--seconds S] [--rounds R] PROGRAM...
//     CPU time the program and its drive probe spend while the window sits idle (a tick a
//     second, drive C shown), from each process's CPU clock (threads that ended included) over
//     S seconds (default 20) once the window is up, and each thread's run time
//     (/proc/PID/task/TID/schedstat) for the breakdown; R rounds (default 3) taking the programs
//     in turn, so that a busy machine weighs on each alike. Per program: each round, the
//     median, and the median round's threads.
//
//   bench_window answers [--seconds S] PROGRAM
//     How soon the window answers a round trip into its event loop (_NET_WM_PING every 20 ms for
//     S seconds, default 8) while it shows: drive C; a network share whose filesystem answers in
//     490 ms; two such shares, the letter switched between them every second; a FUSE disk that
//     never answers. The shares and the disk are the tests' slow FUSE filesystem, mounted in a
//     mount namespace of this process (needs root and /dev/fuse). Per case: pings answered, the
//     median, the 99th percentile and the worst answer.
#include "child_process.h"
#include "run_tool.h"
#include "slow_mount.h"
#include "x_ping.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <time.h>

namespace
{

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::string DisplayName()
{
    for (const char *name : {"HOSTLENS_TEST_DISPLAY", "DISPLAY"}) {
        const char *d = std::getenv(name);
        if (d && *d)
            return d;
    }
    return {};
}

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// The program's window, once it shows.
std::optional<std::string> WaitForWindow(const std::string &display, pid_t pid)
{
    std::optional<std::string> id;
    proc::WaitUntil(
        [&] {
            const proc::Output o = proc::Run({"xdotool", "search", "--onlyvisible", "--pid",
                                              std::to_string(pid), "--name", "^Hostlens$"},
                                             {{"DISPLAY", display}});
            if (o.exitCode == 0 && !o.out.empty())
                id = o.out.substr(0, o.out.find('\n'));
            return id.has_value();
        },
        20s);
    return id;
}

void TypeInto(const std::string &display, const std::string &window, char letter)
{
    proc::Run({"xdotool", "windowfocus", "--sync", window, "key",
               std::string(1, static_cast<char>(std::tolower(letter)))},
              {{"DISPLAY", display}});
}

std::string ReadText(const std::string &path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Entries(const std::string &dir)
{
    std::vector<std::string> names;
    if (DIR *d = ::opendir(dir.c_str())) {
        while (const dirent *e = ::readdir(d)) {
            if (e->d_name[0] != '.')
                names.push_back(e->d_name);
        }
        ::closedir(d);
    }
    return names;
}

// A process and its children.
std::vector<std::string> Family(pid_t pid)
{
    std::vector<std::string> processes{std::to_string(pid)};
    for (const std::string &task : Entries("/proc/" + std::to_string(pid) + "/task")) {
        std::istringstream children(
            ReadText("/proc/" + std::to_string(pid) + "/task/" + task + "/children"));
        for (std::string child; children >> child;)
            processes.push_back(child);
    }
    return processes;
}

// The CPU time of each process of the family, threads that have ended included, by process id.
std::map<std::string, double> ProcessTimes(pid_t pid)
{
    std::map<std::string, double> times;
    for (const std::string &process : Family(pid)) {
        clockid_t clock;
        timespec t{};
        if (::clock_getcpuclockid(std::stoi(process), &clock) == 0 &&
            ::clock_gettime(clock, &t) == 0)
            times[process] = double(t.tv_sec) * 1e9 + double(t.tv_nsec);
    }
    return times;
}

// The run time of every live thread of the family, by thread id.
struct Thread {
    std::string name;
    double ns = 0;
};
std::map<std::string, Thread> Threads(pid_t pid)
{
    std::map<std::string, Thread> threads;
    for (const std::string &process : Family(pid)) {
        const std::string base = "/proc/" + process + "/task/";
        for (const std::string &task : Entries(base)) {
            std::string name = ReadText(base + task + "/comm");
            while (!name.empty() && name.back() == '\n')
                name.pop_back();
            Thread t{name, 0};
            std::istringstream(ReadText(base + task + "/schedstat")) >> t.ns;
            threads[task] = t;
        }
    }
    return threads;
}

struct IdleRound {
    double msPerSecond = 0;
    std::map<std::string, double> byName; // ms/s by thread name
};

std::optional<IdleRound> MeasureIdle(const std::string &program, const std::string &display,
                                     int seconds)
{
    proc::Background running({program}, {{"DISPLAY", display}}, "/dev/null");
    if (!WaitForWindow(display, running.pid()))
        return std::nullopt;
    std::this_thread::sleep_for(3s); // the start's own work done, a few ticks in
    const auto before = Threads(running.pid());
    const auto processesBefore = ProcessTimes(running.pid());
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const auto after = Threads(running.pid());
    const auto processesAfter = ProcessTimes(running.pid());
    const double span = std::chrono::duration<double>(Clock::now() - start).count();
    IdleRound round;
    for (const auto &[tid, t] : after) {
        const auto was = before.find(tid);
        round.byName[t.name] += (t.ns - (was == before.end() ? 0 : was->second.ns)) / 1e6 / span;
    }
    for (const auto &[process, ns] : processesAfter) {
        const auto was = processesBefore.find(process);
        round.msPerSecond += (ns - (was == processesBefore.end() ? 0 : was->second)) / 1e6 / span;
    }
    return round;
}

int Idle(const std::vector<std::string> &programs, int seconds, int rounds)
{
    const std::string display = DisplayName();
    std::map<std::string, std::vector<IdleRound>> results;
    for (int r = 0; r < rounds; ++r) {
        for (const std::string &program : programs) {
            const std::optional<IdleRound> round = MeasureIdle(program, display, seconds);
            if (!round) {
                std::fprintf(stderr, "%s showed no window\n", program.c_str());
                return 1;
            }
            std::printf("round %d  %-50s %.3f ms/s\n", r + 1, program.c_str(), round->msPerSecond);
            std::fflush(stdout);
            results[program].push_back(*round);
        }
    }
    std::printf("\nidle CPU time, median of %d rounds of %d s (1 ms/s = 0.1%% of a core):\n",
                rounds, seconds);
    for (const std::string &program : programs) {
        std::vector<IdleRound> all = results[program];
        std::sort(all.begin(), all.end(), [](const IdleRound &a, const IdleRound &b) {
            return a.msPerSecond < b.msPerSecond;
        });
        const IdleRound &median = all[all.size() / 2];
        std::printf("%s: %.3f ms/s = %.3f%% of a core\n", program.c_str(), median.msPerSecond,
                    median.msPerSecond / 10);
        double live = 0;
        for (const auto &[name, ms] : median.byName) {
            std::printf("    %-20s %.3f ms/s\n", name.c_str(), ms);
            live += ms;
        }
        std::printf("    (threads that ended meanwhile: %.3f ms/s)\n",
                    std::max(0.0, median.msPerSecond - live));
    }
    return 0;
}

struct Answers {
    std::string what;
    std::vector<Clock::duration> times;
};

void Report(const Answers &a)
{
    std::vector<Clock::duration> sorted = a.times;
    std::sort(sorted.begin(), sorted.end());
    if (sorted.empty()) {
        std::printf("%-44s no answer\n", a.what.c_str());
        return;
    }
    const auto at = [&](double q) {
        return sorted[std::min(sorted.size() - 1, size_t(q * sorted.size()))];
    };
    std::printf("%-44s %5zu pings   median %6.1f ms   p99 %6.1f ms   worst %6.1f ms\n",
                a.what.c_str(), sorted.size(), Ms(at(0.5)), Ms(at(0.99)), Ms(sorted.back()));
}

int AnswersWhileSlow(const std::string &program, int seconds)
{
    const std::string display = DisplayName();
    SlowMount first, second, hung;
    // Mounted before any thread starts: the mount namespace is this process's alone.
    for (auto [mount, kind, delay] : {std::tuple{&first, SlowMount::Kind::Share, "490"},
                                      std::tuple{&second, SlowMount::Kind::Share, "490"},
                                      std::tuple{&hung, SlowMount::Kind::BlockDevice, "hang"}}) {
        if (!mount->Mount(kind, delay)) {
            std::fprintf(stderr, "cannot mount the slow filesystem: %s\n", mount->why().c_str());
            return 2;
        }
    }
    const char a = LetterAt(first.mountPoint()), b = LetterAt(second.mountPoint()),
               h = LetterAt(hung.mountPoint());
    proc::Background running({program}, {{"DISPLAY", display}}, "/dev/null");
    const std::optional<std::string> window = WaitForWindow(display, running.pid());
    if (!window) {
        std::fprintf(stderr, "no window\n");
        return 1;
    }
    XPinger pinger(display, std::stoul(*window));
    const auto span = std::chrono::seconds(seconds);
    std::this_thread::sleep_for(1s);

    std::vector<Answers> all;
    all.push_back({"drive C", pinger.Series(span, 20ms)});
    TypeInto(display, *window, a);
    all.push_back({"a share answering in 490 ms", pinger.Series(span, 20ms)});
    {
        // The letter switched between two such shares every second, from another process.
        std::atomic<bool> over{false};
        std::thread typist([&] {
            for (int i = 0; !over; ++i) {
                TypeInto(display, *window, i % 2 ? a : b);
                std::this_thread::sleep_for(1s);
            }
        });
        all.push_back({"two such shares, shown in turn", pinger.Series(span, 20ms)});
        over = true;
        typist.join();
    }
    TypeInto(display, *window, h);
    all.push_back({"a FUSE disk that never answers", pinger.Series(span, 20ms)});

    std::printf("answers of the window to a round trip every 20 ms over %d s:\n", seconds);
    for (const Answers &answers : all)
        Report(answers);
    running.kill();
    return 0;
}

int Usage()
{
    std::fprintf(stderr, "usage: bench_window idle [--seconds S] [--rounds R] PROGRAM...\n"
                         "       bench_window answers [--seconds S] PROGRAM\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3)
        return Usage();
    const std::string mode = argv[1];
    int seconds = mode == "idle" ? 20 : 8;
    int rounds = 3;
    std::vector<std::string> programs;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seconds" && i + 1 < argc)
            seconds = std::atoi(argv[++i]);
        else if (arg == "--rounds" && i + 1 < argc)
            rounds = std::atoi(argv[++i]);
        else
            programs.push_back(arg);
    }
    if (DisplayName().empty()) {
        std::fprintf(stderr, "no X display: set HOSTLENS_TEST_DISPLAY or DISPLAY\n");
        return 2;
    }
    if (programs.empty() || seconds <= 0 || rounds <= 0)
        return Usage();
    if (mode == "idle")
        return Idle(programs, seconds, rounds);
    if (mode == "answers" && programs.size() == 1)
        return AnswersWhileSlow(programs[0], seconds);
    return Usage();
}

// Start-up cost of the main window against a bare QMainWindow of the same size.
//
//   bench_startup            runs both kinds RUNS times each (alternating) as child processes
//                            and prints the median time to first paint and the peak memory
//   bench_startup real|bare|text|labels  one start: shows that window (text: the bare window
//                            with one label; labels: the bare window with the main window's
//                            thirty-odd captions and value labels, as plain labels in the
//                            default font) and exits at its first paint
//   bench_startup phases     one real start, printing the time each phase took, with the main
//                            thread's time on a CPU and its time waiting for one
// A real start is the program's own (RunProgram), over the build's drive probe.
//   bench_startup phases-bare|phases-labels  the same for the bare window, or the one with labels
//
// Uses the X display in DISPLAY (or HOSTLENS_TEST_DISPLAY); without one, Qt's offscreen platform.
#include "form_layout_qt.h"
#include "main_window_layout.h"
#include "program_start_qt.h"
#include "real_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QLabel>
#include <QMainWindow>
#include <QPaintEvent>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace
{

// When the first paint of the window is done, prints the monotonic clock (the parent reads it:
// same clock, other process) and leaves the event loop. The window's own paint event comes
// before its children's in the same pass, so the clock is read once that pass has ended: a
// window counts as painted with all its labels drawn and flushed to the screen.
class FirstPaint : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            QTimer::singleShot(0, [] {
                const auto now = std::chrono::steady_clock::now().time_since_epoch();
                std::printf("%lld\n",
                            static_cast<long long>(
                                std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    bool m_seen = false;
};

enum class Kind { Real, Bare, Text, Labels };

// The calling thread's time on a CPU, and its time runnable but waiting for one as the scheduler
// counts it (zero where the kernel keeps no such count).
struct ThreadTimes {
    long long runNs = 0;
    long long queuedNs = 0;
};

ThreadTimes threadTimes()
{
    ThreadTimes t;
    timespec cpu{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu) == 0)
        t.runNs = cpu.tv_sec * 1000000000LL + cpu.tv_nsec;
    if (FILE *f = std::fopen("/proc/thread-self/schedstat", "r")) {
        unsigned long long run = 0, queued = 0;
        if (std::fscanf(f, "%llu %llu", &run, &queued) == 2)
            t.queuedNs = static_cast<long long>(queued);
        std::fclose(f);
    }
    return t;
}

// The main window's captions and value fields as plain labels where the window has them, in the
// default font; the value labels show a figure-sized text.
void addLabels(QMainWindow &window)
{
    auto *client = new QWidget(&window);
    window.setCentralWidget(client);
    QHash<QString, QPoint> frames; // the labels inside a group box sit where the box would be
    for (const layout::Control &c : layout::MainWindowDesign().controls) {
        const QRect r = layout::QtRect(c.twips);
        if (c.kind == layout::Kind::Frame)
            frames.insert(QLatin1String(c.name), r.topLeft());
        if (c.kind != layout::Kind::Label)
            continue;
        const bool value = c.look == layout::Look::ValueField;
        auto *label =
            new QLabel(value ? QStringLiteral("24680656") : QString::fromUtf8(c.text), client);
        label->setGeometry(
            r.translated(c.parent ? frames.value(QLatin1String(c.parent)) : QPoint()));
    }
}

int startOnce(int &argc, char **argv, Kind kind, bool phases = false)
{
    QElapsedTimer clock;
    clock.start();
    ThreadTimes times = threadTimes();
    auto phase = [&](const char *name) {
        const qint64 wallNs = clock.nsecsElapsed();
        const ThreadTimes now = threadTimes();
        if (phases)
            std::fprintf(stderr, "%-12s %7.2f ms  on a CPU %6.2f  waiting for one %6.2f\n", name,
                         wallNs / 1e6, (now.runNs - times.runNs) / 1e6,
                         (now.queuedNs - times.queuedNs) / 1e6);
        times = threadTimes();
        clock.restart();
    };
    if (kind == Kind::Real) {
        // The program's own start, over the build's drive probe.
        FirstPaint watcher;
        StartHooks hooks;
        hooks.stepDone = [&](const char *step) {
            const std::string name = step;
            if (name == "run")
                phase("paint");
            else if (name == "load" || name == "show" || name == "application")
                phase(step);
            else
                phase(("  " + name).c_str()); // a part of the step that follows
        };
        hooks.load = [](frmHostlens &window) {
            BoxDismisser dismiss;
            window.Form_Load();
        };
        hooks.beforeShow = [&watcher](frmHostlens &window) { window.installEventFilter(&watcher); };
        return RunProgram(argc, argv, RealOptions(), hooks);
    }
    QApplication app(argc, argv);
    phase("application");
    FirstPaint watcher;
    QMainWindow bare;
    bare.resize(604, 463);
    if (kind == Kind::Text) // the same bare window with one line of text: the font system's share
        bare.setCentralWidget(new QLabel(QStringLiteral("Hostlens"), &bare));
    if (kind == Kind::Labels)
        addLabels(bare);
    phase("construct");
    bare.installEventFilter(&watcher);
    bare.show();
    phase("show");
    const int rc = app.exec();
    phase("paint");
    return rc;
}

struct Sample {
    double ms;
    long maxRssKb;
};

// Time from spawning the child to its first paint, and the child's peak memory.
Sample runChild(const char *self, const char *kind)
{
    char *args[] = {const_cast<char *>(self), const_cast<char *>(kind), nullptr};
    int out[2];
    if (pipe(out) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, self, &actions, nullptr, args, environ) != 0) {
        std::perror("posix_spawn");
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    char buf[64];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0)
        text.append(buf, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || text.empty()) {
        std::fprintf(stderr, "%s start failed (status %d)\n", kind, status);
        std::exit(1);
    }
    const long long paintNs = std::stoll(text);
    const long long startNs =
        std::chrono::duration_cast<std::chrono::nanoseconds>(t0.time_since_epoch()).count();
    return {(paintNs - startNs) / 1e6, usage.ru_maxrss};
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    const auto set = [](const char *name) {
        const char *v = std::getenv(name);
        return v && *v;
    };
    if (!set("DISPLAY")) {
        if (set("HOSTLENS_TEST_DISPLAY"))
            setenv("DISPLAY", std::getenv("HOSTLENS_TEST_DISPLAY"), 1);
        else
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    if (argc == 2 && std::strcmp(argv[1], "real") == 0)
        return startOnce(argc, argv, Kind::Real);
    if (argc == 2 && std::strcmp(argv[1], "bare") == 0)
        return startOnce(argc, argv, Kind::Bare);
    if (argc == 2 && std::strcmp(argv[1], "text") == 0)
        return startOnce(argc, argv, Kind::Text);
    if (argc == 2 && std::strcmp(argv[1], "labels") == 0)
        return startOnce(argc, argv, Kind::Labels);
    if (argc == 2 && std::strcmp(argv[1], "phases") == 0)
        return startOnce(argc, argv, Kind::Real, true);
    if (argc == 2 && std::strcmp(argv[1], "phases-bare") == 0)
        return startOnce(argc, argv, Kind::Bare, true);
    if (argc == 2 && std::strcmp(argv[1], "phases-labels") == 0)
        return startOnce(argc, argv, Kind::Labels, true);

    const int runs = std::getenv("RUNS") ? std::atoi(std::getenv("RUNS")) : 15;
    std::vector<double> realMs, bareMs, textMs, labelsMs;
    std::vector<double> realToLabels; // round by round
    long realRss = 0, bareRss = 0, textRss = 0, labelsRss = 0;
    runChild(argv[0], "bare"); // warm the caches once
    for (int i = 0; i < runs; ++i) {
        Sample b = runChild(argv[0], "bare");
        Sample t = runChild(argv[0], "text");
        Sample l = runChild(argv[0], "labels");
        Sample r = runChild(argv[0], "real");
        labelsMs.push_back(l.ms);
        realToLabels.push_back(r.ms / l.ms);
        labelsRss = std::max(labelsRss, l.maxRssKb);
        bareMs.push_back(b.ms);
        textMs.push_back(t.ms);
        realMs.push_back(r.ms);
        bareRss = std::max(bareRss, b.maxRssKb);
        textRss = std::max(textRss, t.maxRssKb);
        realRss = std::max(realRss, r.maxRssKb);
    }
    const double rm = median(realMs), bm = median(bareMs), tm = median(textMs),
                 lm = median(labelsMs);
    std::printf("platform: %s\n", set("DISPLAY") ? std::getenv("DISPLAY") : "offscreen");
    std::printf("runs: %d each\n", runs);
    std::printf("start to first paint, median: real %.1f ms, bare %.1f ms, ratio %.2f\n", rm, bm,
                rm / bm);
    std::printf("peak memory: real %ld KiB, bare %ld KiB, difference %.2f MiB\n", realRss, bareRss,
                (realRss - bareRss) / 1024.0);
    std::printf("bare window with one label: %.1f ms, %ld KiB; real against it: ratio %.2f, %.2f "
                "MiB more\n",
                tm, textRss, rm / tm, (realRss - textRss) / 1024.0);
    std::printf("bare window with the same labels: %.1f ms, %ld KiB; real against it: ratio %.2f, "
                "%.2f MiB more\n",
                lm, labelsRss, rm / lm, (realRss - labelsRss) / 1024.0);
    // The machine's speed drifts over a run (other work, a busy host): the two starts of one
    // round see the same machine, so the ratio of each round is steadier than that of medians.
    std::printf("  the same, round by round: median ratio %.2f\n", median(realToLabels));
    return 0;
}

// Start-up cost of the main window against a bare QMainWindow of the same size.
//
//   bench_startup            runs both kinds RUNS times each (alternating) as child processes
//                            and prints the median time to first paint and the peak memory
//   bench_startup real|bare  one start: shows that window and exits at its first paint
//   bench_startup phases     one real start, printing the time each phase took
//
// Uses the X display in DISPLAY (or HOSTLENS_TEST_DISPLAY); without one, Qt's offscreen platform.
#include "real_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QPaintEvent>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace {

class FirstPaint : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            QCoreApplication::exit(0);
        return false;
    }
};

int startOnce(int argc, char **argv, bool real, bool phases = false)
{
    QElapsedTimer clock;
    clock.start();
    auto phase = [&](const char *name) {
        if (phases)
            std::fprintf(stderr, "%-12s %7.2f ms\n", name, clock.nsecsElapsed() / 1e6);
        clock.restart();
    };
    QApplication app(argc, argv);
    phase("application");
    FirstPaint watcher;
    std::unique_ptr<RealWindow> realWindow;
    std::unique_ptr<QMainWindow> bare;
    QMainWindow *shown = nullptr;
    if (real) {
        realWindow = std::make_unique<RealWindow>();
        phase("construct");
        realWindow->window->Form_Load();
        phase("load");
        shown = realWindow->window.get();
    } else {
        bare = std::make_unique<QMainWindow>();
        bare->resize(604, 463);
        shown = bare.get();
    }
    shown->installEventFilter(&watcher);
    shown->show();
    const int rc = app.exec();
    phase("show+paint");
    return rc;
}

struct Sample {
    double ms;
    long maxRssKb;
};

Sample runChild(const char *self, const char *kind)
{
    char *args[] = {const_cast<char *>(self), const_cast<char *>(kind), nullptr};
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, self, nullptr, nullptr, args, environ) != 0) {
        std::perror("posix_spawn");
        std::exit(1);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const auto t1 = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s start failed (status %d)\n", kind, status);
        std::exit(1);
    }
    return {std::chrono::duration<double, std::milli>(t1 - t0).count(), usage.ru_maxrss};
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (!std::getenv("DISPLAY")) {
        if (const char *test = std::getenv("HOSTLENS_TEST_DISPLAY"))
            setenv("DISPLAY", test, 1);
        else
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    if (argc == 2 && std::strcmp(argv[1], "real") == 0)
        return startOnce(argc, argv, true);
    if (argc == 2 && std::strcmp(argv[1], "phases") == 0)
        return startOnce(argc, argv, true, true);
    if (argc == 2 && std::strcmp(argv[1], "bare") == 0)
        return startOnce(argc, argv, false);

    const int runs = std::getenv("RUNS") ? std::atoi(std::getenv("RUNS")) : 15;
    std::vector<double> realMs, bareMs;
    long realRss = 0, bareRss = 0;
    runChild(argv[0], "bare"); // warm the caches once
    for (int i = 0; i < runs; ++i) {
        Sample b = runChild(argv[0], "bare");
        Sample r = runChild(argv[0], "real");
        bareMs.push_back(b.ms);
        realMs.push_back(r.ms);
        bareRss = std::max(bareRss, b.maxRssKb);
        realRss = std::max(realRss, r.maxRssKb);
    }
    const double rm = median(realMs), bm = median(bareMs);
    std::printf("platform: %s\n", std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "offscreen");
    std::printf("runs: %d each\n", runs);
    std::printf("start to first paint, median: real %.1f ms, bare %.1f ms, ratio %.2f\n", rm, bm,
                rm / bm);
    std::printf("peak memory: real %ld KiB, bare %ld KiB, difference %.2f MiB\n", realRss, bareRss,
                (realRss - bareRss) / 1024.0);
    return 0;
}

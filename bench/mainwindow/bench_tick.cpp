// CPU time of one timer tick of the real main window: the two free-memory figures, the date,
// the time and the drive report on drive C (the root filesystem), whose facts come from a thread
// of their own and the drive probe (their CPU time is the process's, counted here too). Each
// tick's events are handled before the next, as the event loop does.
#include "real_window.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cstdlib>

static void BM_TimerTick(benchmark::State &state)
{
    RealWindow real;
    {
        BoxDismisser dismiss;
        real.window->Form_Load();
    }
    real.window->timer("Timer1")->stop();
    for (auto _ : state) {
        real.window->form().Timer1_Timer();
        while (real.window->form().Waiting())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}
BENCHMARK(BM_TimerTick)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();

int main(int argc, char **argv)
{
    // The tick never touches the display; the catalogue is read from the test server if any.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (const char *test = std::getenv("HOSTLENS_TEST_DISPLAY"))
        setenv("DISPLAY", test, 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

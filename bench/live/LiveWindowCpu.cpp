// The analog live-values window as the tool shows it (the Qt dialog on its
// event loop) against a simulator that answers every request 50 ms late:
// the process's CPU time over the run, as a share of one core. While the
// window waits for a reply it must not spin; the target is under 5 %.
//
//     live_window_cpu [--seconds=30]

#include <QApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <string>

#include "LanConnection.h"
#include "ProcessMeasures.h"
#include "WindowBenchSetup.h"
#include "ui/qt/AnalogLiveDialog.h"

namespace {

constexpr double kTargetPercent = 5.0;
constexpr int kDefaultSeconds = 30;

}  // namespace

int main(int argc, char** argv) {
    const int seconds = zkbench::SecondsArgument(argc, argv, kDefaultSeconds);
    zkbench::PrepareWindowPlatform();
    zkbench::LanConnection connection({"--fault", "delay:prob=1", "--delay-ms", "50"});
    if (!connection.Connected()) {
        std::printf("%s\n", connection.Failure().c_str());
        return 1;
    }
    QApplication app(argc, argv);
    zk::AnalogLiveDialog window(connection.Data(), nullptr);
    int ticks = 0;
    QObject::connect(window.findChild<QTimer*>("Timer1"), &QTimer::timeout, [&ticks] { ++ticks; });
    window.show();

    const double cpuBefore = zkbench::CpuSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    QTimer::singleShot(seconds * 1000, &window, [&window] { window.reject(); });
    window.exec();
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    const double cpu = zkbench::CpuSeconds() - cpuBefore;

    const double percent = 100.0 * cpu / wall;
    std::printf(
        "analog window, every reply 50 ms late: %d ticks in %.1f s (%.2f per second), CPU %.3f s = "
        "%.2f %% "
        "of one core (target under %.0f %%): %s\n",
        ticks, wall, ticks / wall, cpu, percent, kTargetPercent,
        percent < kTargetPercent ? "met" : "MISSED");
    return percent < kTargetPercent && ticks > 0 ? 0 : 1;
}

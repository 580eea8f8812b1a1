// The traffic window as the tool shows it (the Qt dialog on its event loop,
// following the end, its table, statistics and histogram painted) while a
// thread of its own exchanges with the simulator over UDP back to back, as
// fast as the line allows: the CPU time of the window's thread as a share of
// one core. The exchanges run on the other thread and are not counted; the
// target is under 20 %.
//
//     traffic_window_cpu [--seconds=20]

#include <QApplication>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

#include "LanConnection.h"
#include "ProcessMeasures.h"
#include "WindowBenchSetup.h"
#include "comm/ModuleCommand.h"
#include "comm/ProcessTrace.h"
#include "protocol/CommandSet.h"
#include "ui/qt/TrafficDialog.h"

namespace {

constexpr double kTargetPercent = 20.0;
constexpr int kDefaultSeconds = 20;

}  // namespace

int main(int argc, char** argv) {
    const int seconds = zkbench::SecondsArgument(argc, argv, kDefaultSeconds);
    zkbench::PrepareWindowPlatform();
    zkbench::LanConnection connection;
    if (!connection.Connected()) {
        std::printf("%s\n", connection.Failure().c_str());
        return 1;
    }
    QApplication app(argc, argv);
    zk::StartTrace();
    zk::TData& data = connection.Data();
    zk::TrafficDialog window(data, nullptr);
    window.show();

    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> exchanges{0};
    std::atomic<std::uint64_t> failures{0};
    std::thread line([&] {
        const zk::TraceCallerScope caller("traffic_window_cpu");
        zk::SlotBuffer reply{};
        while (!stop.load(std::memory_order_relaxed)) {
            zk::FrameData frame;
            std::uint8_t status = 0xFF;
            zk::ModuleCommand(data.InterfaceType, data.DriverHandle, data.ModuleAddress,
                              zk::cmdRead, zk::regDigitalIo, frame, status, reply);
            ++exchanges;
            if (status != 0) ++failures;
        }
    });

    const double cpuBefore = zkbench::CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const auto wallBefore = std::chrono::steady_clock::now();
    QTimer::singleShot(seconds * 1000, &window, [&window] { window.reject(); });
    window.exec();
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    const double cpu = zkbench::CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpuBefore;
    stop = true;
    line.join();
    zk::StopTrace();

    const double percent = 100.0 * cpu / wall;
    const double rate = static_cast<double>(exchanges.load()) / wall;
    std::printf(
        "traffic window following %.0f exchanges/s over UDP (%llu failed): its thread used "
        "%.3f s of CPU in %.1f s = %.2f %% of one core (target under %.0f %%): %s\n",
        rate, static_cast<unsigned long long>(failures.load()), cpu, wall, percent, kTargetPercent,
        percent < kTargetPercent ? "met" : "MISSED");
    return percent < kTargetPercent && exchanges.load() > 0 && failures.load() == 0 ? 0 : 1;
}

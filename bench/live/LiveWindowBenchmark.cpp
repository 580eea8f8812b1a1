// The live-value windows' ticks through their logic (a host whose event pass
// and paint do nothing), the LAN converter's library and the simulator as a
// child process, each beside the same number of bare ModuleCommand exchanges
// measured in the same run. Targets: the analog tick within 1.2 times 24 bare
// exchanges, the digital-input poll within 1.1 times one.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchmarkRounds.h"
#include "LanConnection.h"
#include "comm/DriverLayer.h"
#include "comm/ModuleCommand.h"
#include "protocol/CommandSet.h"
#include "ui/AnalogLiveWindowLogic.h"
#include "ui/DigitalInputsWindowLogic.h"

namespace {

zkbench::LanConnection* gConnection = nullptr;

// The platform of a window that paints nothing and has no events waiting.
class QuietHost : public zk::WindowHost {
public:
    void ShowStatus(int, const std::string&) override {}
    void ProcessPendingEvents() override {}
    void Sleep(unsigned) override {}
    void StartTimer(unsigned) override {}
    void StopTimer() override {}
    std::string DecimalSeparator() const override { return ","; }
    void CloseWindow() override {}
};

// Bare exchanges: cmdRead of each register, through ModuleCommand alone.
void BareReads(benchmark::State& state, const std::vector<std::uint8_t>& registers) {
    const zk::TData& data = gConnection->Data();
    zk::SlotBuffer reply{};
    for (auto _ : state) {
        for (const std::uint8_t reg : registers) {
            zk::FrameData bytes;
            std::uint8_t status = 0xFF;
            zk::ModuleCommand(data.InterfaceType, data.DriverHandle, data.ModuleAddress,
                              zk::cmdRead, reg, bytes, status, reply);
            if (status != 0) {
                state.SkipWithError("exchange failed");
                return;
            }
        }
    }
    state.SetItemsProcessed(state.iterations());
}

// Ticks of the window's timer; the first one (the analog window's units) is
// not measured.
template <typename Window>
void WindowTicks(benchmark::State& state) {
    QuietHost host;
    Window window(host, &gConnection->Data());
    window.FormShow();
    window.Timer1Timer();
    const std::string success = " " + zk::DriverErrorString(gConnection->Data().InterfaceType, 0);
    for (auto _ : state) window.Timer1Timer();
    if (window.StatusText() != success)
        state.SkipWithError(("tick failed:" + window.StatusText()).c_str());
    state.SetItemsProcessed(state.iterations());
}

std::vector<std::uint8_t> AnalogRegisters() {
    std::vector<std::uint8_t> registers;
    for (unsigned n = 0; n < zk::kAnalogInputCount; ++n)
        registers.push_back(static_cast<std::uint8_t>(zk::regAinValue + n));
    for (unsigned n = 0; n < zk::kAnalogInputCount; ++n)
        registers.push_back(static_cast<std::uint8_t>(zk::regAinPairValue + n));
    return registers;
}

void AnalogTick(benchmark::State& state) { WindowTicks<zk::AnalogLiveWindowLogic>(state); }
void AnalogFloor(benchmark::State& state) { BareReads(state, AnalogRegisters()); }
void DigitalPoll(benchmark::State& state) { WindowTicks<zk::DigitalInputsWindowLogic>(state); }
void DigitalFloor(benchmark::State& state) { BareReads(state, {zk::regDigitalIo}); }

struct Pair {
    const char* Window;
    void (*WindowFn)(benchmark::State&);
    const char* Floor;
    void (*FloorFn)(benchmark::State&);
    const char* What;
    double Target;
};

const Pair kPairs[] = {
    {"AnalogTick", AnalogTick, "Analog24BareExchanges", AnalogFloor,
     "analog tick / 24 bare exchanges", 1.2},
    {"DigitalPoll", DigitalPoll, "Digital1BareExchange", DigitalFloor,
     "digital-input poll / 1 bare exchange", 1.1},
};

constexpr int kDefaultRounds = 9;

std::vector<zkbench::Measured> Order() {
    std::vector<zkbench::Measured> order;
    for (const Pair& pair : kPairs) {
        order.push_back({pair.Window, pair.WindowFn});
        order.push_back({pair.Floor, pair.FloorFn});
    }
    return order;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = zkbench::TakeRounds(argc, argv, kDefaultRounds);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    zkbench::LanConnection connection;
    if (!connection.Connected()) {
        std::printf("%s\n", connection.Failure().c_str());
        return 1;
    }
    gConnection = &connection;
    zkbench::RoundKeeper keeper;
    zkbench::RunRounds(rounds, Order(), keeper);
    for (const Pair& pair : kPairs) {
        using zkbench::Measure;
        const std::vector<double> ratios =
            keeper.RoundRatios(pair.Window, pair.Floor, Measure::Time);
        if (ratios.empty()) continue;
        const double median = zkbench::Median(ratios);
        std::printf("%-38s %s, target %.2f: %s   [%s %.1f us, %s %.1f us]\n", pair.What,
                    zkbench::RatioText(ratios, 3).c_str(), pair.Target,
                    median <= pair.Target ? "met" : "MISSED", pair.Window,
                    keeper.MedianOf(pair.Window, Measure::Time) / 1000.0, pair.Floor,
                    keeper.MedianOf(pair.Floor, Measure::Time) / 1000.0);
    }
    return zkbench::ExitCode(keeper);
}

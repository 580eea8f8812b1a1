// The live-value windows' ticks through their logic (a host whose event pass
// and paint do nothing), the LAN converter's library and the simulator as a
// child process, each beside the same number of bare ModuleCommand exchanges
// measured in the same run. Targets: the analog tick within 1.2 times 24 bare
// exchanges, the digital-input poll within 1.1 times one.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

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
    const char* window;
    void (*windowFn)(benchmark::State&);
    const char* floor;
    void (*floorFn)(benchmark::State&);
    const char* what;
    double target;
};

const Pair kPairs[] = {
    {"AnalogTick", AnalogTick, "Analog24BareExchanges", AnalogFloor,
     "analog tick / 24 bare exchanges", 1.2},
    {"DigitalPoll", DigitalPoll, "Digital1BareExchange", DigitalFloor,
     "digital-input poll / 1 bare exchange", 1.1},
};

// Rounds measuring all four, the order reversed every other round; a ratio
// is taken within each round and the median reported, as a change of the
// machine's load strikes neighbours alike.
constexpr int kDefaultRounds = 9;

void RegisterRounds(int rounds) {
    for (int round = 1; round <= rounds; ++round) {
        std::vector<std::pair<const char*, void (*)(benchmark::State&)>> order;
        for (const Pair& pair : kPairs) {
            order.emplace_back(pair.window, pair.windowFn);
            order.emplace_back(pair.floor, pair.floorFn);
        }
        if (round % 2 == 0) std::reverse(order.begin(), order.end());
        for (const auto& [name, function] : order)
            benchmark::RegisterBenchmark(
                (std::string(name) + "/round:" + std::to_string(round)).c_str(), function)
                ->UseRealTime();
    }
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Each run's time per iteration, by benchmark and round.
class TimeKeeper : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) {
                ++failed_;
                continue;
            }
            const std::string name = run.run_name.function_name;
            const auto slash = name.find('/');
            const auto colon = name.find(':', slash);
            const int round = colon == std::string::npos ? 0 : std::atoi(name.c_str() + colon + 1);
            times_[name.substr(0, slash)][round] = run.GetAdjustedRealTime();
        }
    }
    // Time of `numerator` over time of `denominator`, in every round with both.
    std::vector<double> RoundRatios(const std::string& numerator,
                                    const std::string& denominator) const {
        std::vector<double> ratios;
        const auto top = times_.find(numerator);
        const auto bottom = times_.find(denominator);
        if (top == times_.end() || bottom == times_.end()) return ratios;
        for (const auto& [round, time] : top->second)
            if (const auto other = bottom->second.find(round);
                other != bottom->second.end() && other->second > 0)
                ratios.push_back(time / other->second);
        return ratios;
    }
    double MedianTime(const std::string& name) const {
        std::vector<double> values;
        if (const auto found = times_.find(name); found != times_.end())
            for (const auto& [round, time] : found->second) values.push_back(time);
        return Median(values);
    }
    int Failed() const { return failed_; }

private:
    std::map<std::string, std::map<int, double>> times_;
    int failed_ = 0;
};

int TakeRounds(int& argc, char** argv) {
    int rounds = kDefaultRounds;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("--rounds=", 0) == 0)
            rounds = std::max(1, std::atoi(argument.c_str() + 9));
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    return rounds;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = TakeRounds(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    zkbench::LanConnection connection;
    if (!connection.Connected()) {
        std::printf("%s\n", connection.Failure().c_str());
        return 1;
    }
    gConnection = &connection;
    RegisterRounds(rounds);
    TimeKeeper keeper;
    benchmark::RunSpecifiedBenchmarks(&keeper);
    benchmark::Shutdown();

    std::printf(
        "\nMedians of %d rounds; ratios taken within each round, median (lowest-highest):\n",
        rounds);
    for (const Pair& pair : kPairs) {
        const std::vector<double> ratios = keeper.RoundRatios(pair.window, pair.floor);
        if (ratios.empty()) continue;
        const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
        const double median = Median(ratios);
        std::printf("%-38s %.3f (%.3f-%.3f), target %.2f: %s   [%s %.1f us, %s %.1f us]\n",
                    pair.what, median, *low, *high, pair.target,
                    median <= pair.target ? "met" : "MISSED", pair.window,
                    keeper.MedianTime(pair.window) / 1000.0, pair.floor,
                    keeper.MedianTime(pair.floor) / 1000.0);
    }
    if (keeper.Failed() > 0) {
        std::printf("%d run(s) failed\n", keeper.Failed());
        return 1;
    }
    return 0;
}

// Exchanges per second through ModuleCommand, a real driver library and the
// simulator, each beside the bare round trip over the same kind of line
// measured in the same run; prints the ratio of the two (target: 0.8).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "BarePingPong.h"
#include "SimulatorSession.h"
#include "comm/CommandSet.h"
#include "comm/ModuleCommand.h"
#include "core/InterfaceKind.h"

namespace {

constexpr std::uint32_t kTimeoutMs = 1000;

void ExchangeThrough(benchmark::State& state, const zke2e::Interface& via) {
    zke2e::SimulatorSession session;
    if (!session.Running() || session.Connect(via, kTimeoutMs) != 0) {
        state.SkipWithError("simulator or connection failed");
        return;
    }
    zk::SlotBuffer reply{};
    for (auto _ : state) {
        zk::FrameData data;
        std::uint8_t status = 0xFF;
        zk::ModuleCommand(via.kind, session.Handle(), zke2e::kModule, zk::cmdRead, zk::regDigitalIo,
                          data, status, reply);
        if (status != 0) {
            state.SkipWithError("exchange failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void BareRoundTrips(benchmark::State& state, zkbench::EchoChild echo) {
    if (!echo.Ready()) {
        state.SkipWithError("echo child failed");
        return;
    }
    for (auto _ : state) {
        if (!echo.RoundTrip()) {
            state.SkipWithError("round trip failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void LanConverterModuleCommand(benchmark::State& state) {
    ExchangeThrough(state, zke2e::AllInterfaces()[4]);
}
void BareUdpPingPong(benchmark::State& state) { BareRoundTrips(state, zkbench::EchoChild::Udp()); }
void ComPortModuleCommand(benchmark::State& state) {
    ExchangeThrough(state, zke2e::AllInterfaces()[0]);
}
void BarePtyPingPong(benchmark::State& state) {
    BareRoundTrips(state, zkbench::EchoChild::Pty(zkbench::LibraryLineSettings()));
}

struct Pair {
    const char* through;
    void (*throughFn)(benchmark::State&);
    const char* bare;
    void (*bareFn)(benchmark::State&);
};

const Pair kPairs[] = {
    {"LanConverterModuleCommand", LanConverterModuleCommand, "BareUdpPingPong", BareUdpPingPong},
    {"ComPortModuleCommand", ComPortModuleCommand, "BarePtyPingPong", BarePtyPingPong},
};

// Each pair runs in alternating rounds, so that a change of the machine's
// load during the run strikes both sides alike; the ratio is that of the
// medians.
constexpr int kRounds = 5;

void RegisterRounds() {
    for (int round = 1; round <= kRounds; ++round) {
        for (const Pair& pair : kPairs) {
            const std::string suffix = "/round:" + std::to_string(round);
            benchmark::RegisterBenchmark((pair.through + suffix).c_str(), pair.throughFn)
                ->UseRealTime();
            benchmark::RegisterBenchmark((pair.bare + suffix).c_str(), pair.bareFn)->UseRealTime();
        }
    }
}

// Keeps every run's rate, by benchmark name without the round.
class RateKeeper : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto rate = run.counters.find("items_per_second");
            if (run.error_occurred || rate == run.counters.end()) continue;
            const std::string name = run.run_name.function_name;
            rates[name.substr(0, name.find('/'))].push_back(rate->second.value);
        }
    }
    double Median(const std::string& name) const {
        const auto found = rates.find(name);
        if (found == rates.end() || found->second.empty()) return 0;
        std::vector<double> sorted = found->second;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
    std::map<std::string, std::vector<double>> rates;
};

void PrintRatio(const RateKeeper& keeper, const Pair& pair) {
    const double through = keeper.Median(pair.through);
    const double bare = keeper.Median(pair.bare);
    if (through <= 0 || bare <= 0) return;
    std::printf("%-26s %8.0f /s   %-16s %8.0f /s   ratio %.2f (target 0.80)\n", pair.through,
                through, pair.bare, bare, through / bare);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RegisterRounds();
    RateKeeper keeper;
    benchmark::RunSpecifiedBenchmarks(&keeper);
    benchmark::Shutdown();
    std::printf("\nMedian of %d alternating rounds:\n", kRounds);
    for (const Pair& pair : kPairs) PrintRatio(keeper, pair);
    return 0;
}

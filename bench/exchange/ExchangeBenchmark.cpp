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
#include "RuntimeFolder.h"
#include "SimulatorRawClient.h"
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

// The request every exchange sends: read the digital inputs of module 1.
const zkwire::Frame kReadInputs = {zke2e::kModule, zk::cmdRead, zk::regDigitalIo, 0, 0, 0, 0, 0};

void RawToSimulator(benchmark::State& state, bool udp) {
    zke2e::SimulatorSession session;
    if (!session.Running()) {
        state.SkipWithError("simulator failed");
        return;
    }
    const std::string link =
        zkwire::RuntimeFolderPath() + "/" + zkwire::ComLinkName(zke2e::kComPort);
    zkbench::SimulatorRawClient client =
        udp ? zkbench::SimulatorRawClient::Udp(session.Sim().UdpPort())
            : zkbench::SimulatorRawClient::Pty(link, zkbench::LibraryLineSettings());
    if (!client.Ready()) {
        state.SkipWithError("no connection to the simulator");
        return;
    }
    for (auto _ : state) {
        if (!client.RoundTrip(kReadInputs)) {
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
void UdpRawToSimulator(benchmark::State& state) { RawToSimulator(state, true); }
void PtyRawToSimulator(benchmark::State& state) { RawToSimulator(state, false); }
void ComPortModuleCommand(benchmark::State& state) {
    ExchangeThrough(state, zke2e::AllInterfaces()[0]);
}
void BarePtyPingPong(benchmark::State& state) {
    BareRoundTrips(state, zkbench::EchoChild::Pty(zkbench::LibraryLineSettings()));
}

// An exchange through the library, the same request to the simulator without
// it, and the bare round trip: the first two tell the library's share, the
// first and the last the whole.
struct Trio {
    const char* through;
    void (*throughFn)(benchmark::State&);
    const char* raw;
    void (*rawFn)(benchmark::State&);
    const char* bare;
    void (*bareFn)(benchmark::State&);
};

const Trio kTrios[] = {
    {"LanConverterModuleCommand", LanConverterModuleCommand, "UdpRawToSimulator", UdpRawToSimulator,
     "BareUdpPingPong", BareUdpPingPong},
    {"ComPortModuleCommand", ComPortModuleCommand, "PtyRawToSimulator", PtyRawToSimulator,
     "BarePtyPingPong", BarePtyPingPong},
};

// The benchmarks run in alternating rounds, so that a change of the machine's
// load during the run strikes all alike; the ratios are those of the medians.
constexpr int kRounds = 5;

void RegisterRounds() {
    for (int round = 1; round <= kRounds; ++round) {
        for (const Trio& trio : kTrios) {
            const std::string suffix = "/round:" + std::to_string(round);
            benchmark::RegisterBenchmark((trio.through + suffix).c_str(), trio.throughFn)
                ->UseRealTime();
            benchmark::RegisterBenchmark((trio.raw + suffix).c_str(), trio.rawFn)->UseRealTime();
            benchmark::RegisterBenchmark((trio.bare + suffix).c_str(), trio.bareFn)->UseRealTime();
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

void PrintRatios(const RateKeeper& keeper, const Trio& trio) {
    const double through = keeper.Median(trio.through);
    const double raw = keeper.Median(trio.raw);
    const double bare = keeper.Median(trio.bare);
    if (through <= 0 || raw <= 0 || bare <= 0) return;
    std::printf("%-26s %8.0f /s   %-17s %8.0f /s   %-16s %8.0f /s\n", trio.through, through,
                trio.raw, raw, trio.bare, bare);
    std::printf("    library / raw %.2f   simulator: raw / bare %.2f   whole: %.2f (target 0.80)\n",
                through / raw, raw / bare, through / bare);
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
    for (const Trio& trio : kTrios) PrintRatios(keeper, trio);
    return 0;
}

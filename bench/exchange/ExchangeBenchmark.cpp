// Exchanges per second through ModuleCommand, a real driver library and the
// simulator, each beside the bare round trip over the same kind of line
// measured in the same run; prints the ratio of the two (target: 0.8).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "BarePingPong.h"
#include "RuntimeFolder.h"
#include "SimulatorChild.h"
#include "SimulatorRawClient.h"
#include "SimulatorSession.h"
#include "comm/DriverLayer.h"
#include "comm/ModuleCommand.h"
#include "protocol/CommandSet.h"
#include "protocol/InterfaceKind.h"

namespace {

constexpr std::uint32_t kTimeoutMs = 1000;

bool gInProcess = false;  // --in-process

// A simulator with only the endpoint under measure, as the bare round trip
// has only its line: the kernel's work of setting up and tearing down the
// others is not the simulator's share of an exchange.
zksim::SimulatorOptions OnlyEndpoint(bool udp) {
    zksim::SimulatorOptions options = zke2e::DefaultOptions();
    options.cards = false;
    options.udp = udp;
    options.udpHost6.clear();
    if (udp) options.comPorts.clear();
    return options;
}

// The simulator under measure: zkmodsim as a child process, or with
// --in-process the simulator on a thread of this process.
class SimulatorUnderTest {
public:
    explicit SimulatorUnderTest(bool udp) {
        if (gInProcess)
            inProcess_.emplace(OnlyEndpoint(udp));
        else
            child_.emplace(
                udp ? zkbench::SimulatorChild::Line::Udp : zkbench::SimulatorChild::Line::Pty,
                zke2e::kComPort);
    }
    bool Ready() const { return child_ ? child_->Ready() : inProcess_->Running(); }
    std::uint16_t UdpPort() const {
        return child_ ? child_->UdpPort() : inProcess_->Sim().UdpPort();
    }

private:
    std::optional<zkbench::SimulatorChild> child_;
    std::optional<zktest::InProcessSimulator> inProcess_;
};

// One connection through the tool's driver layer and a real library, set up
// as the tool sets it up.
class LibraryConnection {
public:
    LibraryConnection(const zke2e::Interface& via, std::uint16_t udpPort) : kind_(via.kind) {
        zk::SetDriverSearchFolder(zktest::DriverFolder());
        open_ = zk::DriverOpen(kind_, handle_, zke2e::InitBlockFor(via, udpPort, kTimeoutMs),
                               via.host) == 0 &&
                zke2e::ConfigureLikeTheTool(kind_, handle_, zke2e::kSerialSpeed, kTimeoutMs) == 0;
    }
    ~LibraryConnection() {
        if (handle_ != 0) zk::DriverClose(kind_, handle_);
    }
    LibraryConnection(const LibraryConnection&) = delete;
    LibraryConnection& operator=(const LibraryConnection&) = delete;

    bool Open() const { return open_; }
    std::uint32_t Handle() const { return handle_; }

private:
    unsigned kind_;
    std::uint32_t handle_ = 0;
    bool open_ = false;
};

void ExchangeThrough(benchmark::State& state, const zke2e::Interface& via) {
    const SimulatorUnderTest simulator(via.kind == zk::ikLanConverter);
    if (!simulator.Ready()) {
        state.SkipWithError("simulator failed");
        return;
    }
    const LibraryConnection connection(via, simulator.UdpPort());
    if (!connection.Open()) {
        state.SkipWithError("connection failed");
        return;
    }
    zk::SlotBuffer reply{};
    for (auto _ : state) {
        zk::FrameData data;
        std::uint8_t status = 0xFF;
        zk::ModuleCommand(via.kind, connection.Handle(), zke2e::kModule, zk::cmdRead,
                          zk::regDigitalIo, data, status, reply);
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
    const SimulatorUnderTest simulator(udp);
    if (!simulator.Ready()) {
        state.SkipWithError("simulator failed");
        return;
    }
    const std::string link =
        zkwire::RuntimeFolderPath() + "/" + zkwire::ComLinkName(zke2e::kComPort);
    zkbench::SimulatorRawClient client =
        udp ? zkbench::SimulatorRawClient::Udp(simulator.UdpPort())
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

// The benchmarks run in rounds, each measuring all of them, the order
// reversed every other round, so that a change of the machine's load strikes
// all alike. A ratio is taken within each round, between runs measured side
// by side, and the median of those is reported: on a busy machine single runs
// swing by a third, a ratio of neighbours much less.
constexpr int kDefaultRounds = 9;

struct RunName {
    std::string benchmark;
    int round = 0;
};

RunName SplitRunName(const std::string& name) {
    const auto slash = name.find('/');
    const auto colon = name.find(':', slash);
    RunName split{name.substr(0, slash), 0};
    if (colon != std::string::npos) split.round = std::atoi(name.c_str() + colon + 1);
    return split;
}

void RegisterRounds(int rounds) {
    for (int round = 1; round <= rounds; ++round) {
        std::vector<std::pair<const char*, void (*)(benchmark::State&)>> order;
        for (const Trio& trio : kTrios) {
            order.emplace_back(trio.through, trio.throughFn);
            order.emplace_back(trio.raw, trio.rawFn);
            order.emplace_back(trio.bare, trio.bareFn);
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

// Keeps every run's rate, by benchmark name and round, and counts the runs
// that failed.
class RateKeeper : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) ++failed_;
            const auto rate = run.counters.find("items_per_second");
            if (run.error_occurred || rate == run.counters.end()) continue;
            const RunName name = SplitRunName(run.run_name.function_name);
            rates_[name.benchmark][name.round] = rate->second.value;
        }
    }

    double MedianRate(const std::string& name) const {
        std::vector<double> values;
        if (const auto found = rates_.find(name); found != rates_.end())
            for (const auto& [round, rate] : found->second) values.push_back(rate);
        return Median(values);
    }

    // The ratio of two benchmarks in every round that measured both.
    std::vector<double> RoundRatios(const std::string& numerator,
                                    const std::string& denominator) const {
        std::vector<double> ratios;
        const auto top = rates_.find(numerator);
        const auto bottom = rates_.find(denominator);
        if (top == rates_.end() || bottom == rates_.end()) return ratios;
        for (const auto& [round, rate] : top->second)
            if (const auto other = bottom->second.find(round);
                other != bottom->second.end() && other->second > 0)
                ratios.push_back(rate / other->second);
        return ratios;
    }

    int Failed() const { return failed_; }

private:
    std::map<std::string, std::map<int, double>> rates_;
    int failed_ = 0;
};

std::string RatioText(const std::vector<double>& ratios) {
    if (ratios.empty()) return "-";
    const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
    char text[64];
    std::snprintf(text, sizeof text, "%.2f (%.2f-%.2f)", Median(ratios), *low, *high);
    return text;
}

void PrintRatios(const RateKeeper& keeper, const Trio& trio) {
    const double through = keeper.MedianRate(trio.through);
    const double raw = keeper.MedianRate(trio.raw);
    const double bare = keeper.MedianRate(trio.bare);
    if (through <= 0 || raw <= 0 || bare <= 0) return;
    std::printf("%-26s %8.0f /s   %-17s %8.0f /s   %-16s %8.0f /s\n", trio.through, through,
                trio.raw, raw, trio.bare, bare);
    std::printf("    library / raw %s   simulator: raw / bare %s\n",
                RatioText(keeper.RoundRatios(trio.through, trio.raw)).c_str(),
                RatioText(keeper.RoundRatios(trio.raw, trio.bare)).c_str());
    std::printf("    whole: %s (target 0.80)\n",
                RatioText(keeper.RoundRatios(trio.through, trio.bare)).c_str());
}

// "--rounds=N" and "--in-process" are ours; everything else goes to the benchmark library.
int TakeRounds(int& argc, char** argv) {
    int rounds = kDefaultRounds;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("--rounds=", 0) == 0)
            rounds = std::max(1, std::atoi(argument.c_str() + 9));
        else if (argument == "--in-process")
            gInProcess = true;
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
    RegisterRounds(rounds);
    RateKeeper keeper;
    benchmark::RunSpecifiedBenchmarks(&keeper);
    benchmark::Shutdown();
    std::printf(
        "\nMedians of %d rounds; ratios taken within each round, median (lowest-highest):\n",
        rounds);
    for (const Trio& trio : kTrios) PrintRatios(keeper, trio);
    // A run that could not measure is a failure, so that the smoke test in
    // the test suite catches a benchmark that no longer works.
    if (keeper.Failed() > 0) {
        std::printf("%d run(s) failed\n", keeper.Failed());
        return 1;
    }
    return 0;
}

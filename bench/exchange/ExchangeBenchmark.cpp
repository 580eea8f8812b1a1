// Exchanges per second through ModuleCommand, a real driver library and the
// simulator, each beside the bare round trip over the same kind of line
// measured in the same run; prints the ratio of the two (target: 0.8).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "BarePingPong.h"
#include "BenchmarkRounds.h"
#include "SimulatorChild.h"
#include "SimulatorRawClient.h"
#include "SimulatorSession.h"
#include "comm/DriverLayer.h"
#include "comm/ModuleCommand.h"
#include "platform/RuntimeFolder.h"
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
    options.Cards = false;
    options.Udp = udp;
    options.UdpHost6.clear();
    if (udp) options.ComPorts.clear();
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
    LibraryConnection(const zke2e::Interface& via, std::uint16_t udpPort) : kind_(via.Kind) {
        zk::SetDriverSearchFolder(zktest::DriverFolder());
        open_ = zk::DriverOpen(kind_, handle_, zke2e::InitBlockFor(via, udpPort, kTimeoutMs),
                               via.Host) == 0 &&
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
    zk::InterfaceKind kind_;
    std::uint32_t handle_ = 0;
    bool open_ = false;
};

void ExchangeThrough(benchmark::State& state, const zke2e::Interface& via) {
    const SimulatorUnderTest simulator(via.Kind == zk::ikLanConverter);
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
        zk::ModuleCommand(via.Kind, connection.Handle(), zke2e::kModule, zk::cmdRead,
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
        zkplatform::RuntimeFolderPath() + "/" + zkplatform::ComLinkName(zke2e::kComPort);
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
    const char* Through;
    void (*ThroughFn)(benchmark::State&);
    const char* Raw;
    void (*RawFn)(benchmark::State&);
    const char* Bare;
    void (*BareFn)(benchmark::State&);
};

const Trio kTrios[] = {
    {"LanConverterModuleCommand", LanConverterModuleCommand, "UdpRawToSimulator", UdpRawToSimulator,
     "BareUdpPingPong", BareUdpPingPong},
    {"ComPortModuleCommand", ComPortModuleCommand, "PtyRawToSimulator", PtyRawToSimulator,
     "BarePtyPingPong", BarePtyPingPong},
};

constexpr int kDefaultRounds = 9;

std::vector<zkbench::Measured> Order() {
    std::vector<zkbench::Measured> order;
    for (const Trio& trio : kTrios) {
        order.push_back({trio.Through, trio.ThroughFn});
        order.push_back({trio.Raw, trio.RawFn});
        order.push_back({trio.Bare, trio.BareFn});
    }
    return order;
}

void PrintRatios(const zkbench::RoundKeeper& keeper, const Trio& trio) {
    using zkbench::Measure;
    const double through = keeper.MedianOf(trio.Through, Measure::Rate);
    const double raw = keeper.MedianOf(trio.Raw, Measure::Rate);
    const double bare = keeper.MedianOf(trio.Bare, Measure::Rate);
    if (through <= 0 || raw <= 0 || bare <= 0) return;
    const auto ratio = [&](const char* numerator, const char* denominator) {
        return zkbench::RatioText(keeper.RoundRatios(numerator, denominator, Measure::Rate), 2);
    };
    std::printf("%-26s %8.0f /s   %-17s %8.0f /s   %-16s %8.0f /s\n", trio.Through, through,
                trio.Raw, raw, trio.Bare, bare);
    std::printf("    library / raw %s   simulator: raw / bare %s\n",
                ratio(trio.Through, trio.Raw).c_str(), ratio(trio.Raw, trio.Bare).c_str());
    std::printf("    whole: %s (target 0.80)\n", ratio(trio.Through, trio.Bare).c_str());
}

}  // namespace

int main(int argc, char** argv) {
    // "--in-process" is ours too.
    const int rounds = zkbench::TakeRounds(argc, argv, kDefaultRounds, [](std::string_view arg) {
        if (arg != "--in-process") return false;
        gInProcess = true;
        return true;
    });
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    zkbench::RoundKeeper keeper;
    zkbench::RunRounds(rounds, Order(), keeper);
    for (const Trio& trio : kTrios) PrintRatios(keeper, trio);
    return zkbench::ExitCode(keeper);
}

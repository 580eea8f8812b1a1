// The serial libraries on a line that keeps a real line's timing: exchanges
// per second through ModuleCommand, ZKCOM and ZKMCOM against the simulator on
// a paced pseudo-terminal, each beside the wire limit of the line computed
// here from the frame sizes, the speed, the module's turnaround and (Modbus
// RTU) the 3.5-character silences (target: 0.97 of it), and beside a client
// that sends the same Trelbus-2 request without a library (what the line, the
// simulator and this machine's scheduling allow at all); and at 9600 Bd the
// time a technician waits for the exchange sequences of the tool's windows,
// beside their wire limit.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "DriverTestSupport.h"
#include "SimulatorChild.h"
#include "comm/DriverLayer.h"
#include "comm/LineSettings.h"
#include "comm/ModuleCommand.h"
#include "platform/RuntimeFolder.h"
#include "platform/TermiosSpeed.h"
#include "protocol/BaudCode.h"
#include "protocol/CalibrationLayout.h"
#include "protocol/CommandSet.h"
#include "protocol/ConfigMap.h"
#include "protocol/InterfaceKind.h"
#include "protocol/InterfaceTraits.h"
#include "protocol/WireFormat.h"
#include "zksim/Simulator.h"

namespace {

using std::chrono::duration;
using std::chrono::nanoseconds;
using Clock = std::chrono::steady_clock;

constexpr unsigned kComPort = 7;
constexpr std::uint32_t kSpeeds[] = {2400, 9600, 19200, 115200};
constexpr std::uint32_t kSequenceSpeed = 9600;
constexpr double kTarget = 0.97;
// The line as the tool sets it up: even parity (list position 0), two stop bits.
constexpr int kParityPosition = 0;
constexpr unsigned kStopBits = 2;
// The tool's pause after a configuration exchange.
constexpr auto kPause = std::chrono::milliseconds(1);

struct Library {
    const char* Name;
    zk::InterfaceKind Kind;
};
const Library kLibraries[] = {{"ZKCOM", zk::ikCom}, {"ZKMCOM", zk::ikModbusCom}};

// One module per speed, at addresses 1, 2, ...
std::uint8_t ModuleAt(std::uint32_t baud) {
    const auto at = std::find(std::begin(kSpeeds), std::end(kSpeeds), baud);
    return static_cast<std::uint8_t>(1 + (at - std::begin(kSpeeds)));
}

std::vector<std::string> SimulatorArguments() {
    std::vector<std::string> arguments = {"--no-udp", "--no-cards",
                                          "--com",    std::to_string(kComPort),
                                          "--paced",  std::to_string(kComPort)};
    for (const std::uint32_t baud : kSpeeds) {
        arguments.push_back("--module");
        arguments.push_back(std::to_string(ModuleAt(baud)) +
                            ":4411:1.03:" + std::to_string(*zk::BaudCodeOf(baud)));
    }
    return arguments;
}

// Started at the first use, stopped at exit.
zkbench::SimulatorChild& Simulator() {
    static zkbench::SimulatorChild child(SimulatorArguments());
    return child;
}

// --- The wire limit ------------------------------------------------------------

nanoseconds Character(std::uint32_t baud) {
    return zkwire::CharacterTime(baud, zk::ParityCode(kParityPosition) != 0, kStopBits);
}

// One exchange on the line: the request, the module's turnaround and the
// reply; Modbus RTU also the silence that ends the request.
nanoseconds ExchangeOnLine(zk::InterfaceKind kind, std::uint32_t baud) {
    const nanoseconds c = Character(baud);
    const nanoseconds turnaround = c * zksim::kDefaultTurnaroundCharacters;
    if (zk::IsModbusInterface(kind))
        return c * (2 * zkwire::kModbusFrameSize) + zkwire::FrameSilence(c) + turnaround;
    return c * (2 * zkwire::kSerialFrameSize) + turnaround;
}

// What must pass after an exchange before the next request: the caller's
// pause, and for Modbus RTU the silence behind the reply, which the pause
// may cover.
nanoseconds GapAfter(zk::InterfaceKind kind, std::uint32_t baud, nanoseconds pause) {
    if (zk::IsModbusInterface(kind)) return std::max(pause, zkwire::FrameSilence(Character(baud)));
    return pause;
}

// Exchanges per second over the whole run and the median exchange, both as
// shares of the wire limit of `onLine` per exchange.
void ReportRates(benchmark::State& state, Clock::time_point start, std::vector<double>& seconds,
                 nanoseconds onLine) {
    const double rate =
        static_cast<double>(state.iterations()) / duration<double>(Clock::now() - start).count();
    const double limit = 1.0 / duration<double>(onLine).count();
    std::sort(seconds.begin(), seconds.end());
    state.counters["per_s"] = rate;
    state.counters["limit_per_s"] = limit;
    state.counters["of_limit"] = rate / limit;
    // A busy machine delays some exchanges by milliseconds; the median one
    // shows what the line takes when it does not.
    state.counters["median_of_limit"] = 1.0 / (limit * seconds[seconds.size() / 2]);
}

// --- Exchanges through the tool's layer ------------------------------------------

// A connection set up as the tool sets it up.
class Connection {
public:
    Connection(zk::InterfaceKind kind, std::uint32_t baud) : kind_(kind) {
        zk::SetDriverSearchFolder(zktest::DriverFolder());
        zk::DriverParamBlock block{};
        block[0] = kComPort;
        open_ = zk::DriverOpen(kind_, handle_, block) == 0 &&
                zk::DriverConfigure(kind_, handle_, baud, zk::ParityCode(kParityPosition), 2,
                                    zk::ReplyTimeoutFor(zk::IndexFromBaud(baud))) == 0;
    }
    ~Connection() {
        if (handle_ != 0) zk::DriverClose(kind_, handle_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool Open() const { return open_; }

    // False when the exchange failed; Failure() then says how.
    bool Command(std::uint8_t module, std::uint8_t command, std::uint8_t parameter,
                 zk::FrameData& data) {
        std::uint8_t status = 0xFF;
        zk::ModuleCommand(kind_, handle_, module, command, parameter, data, status, reply_);
        if (status != 0) failure_ = "exchange failed: " + zk::DriverErrorString(kind_, status);
        return status == 0;
    }
    const std::string& Failure() const { return failure_; }

private:
    zk::InterfaceKind kind_;
    std::uint32_t handle_ = 0;
    bool open_ = false;
    zk::SlotBuffer reply_{};
    std::string failure_;
};

void Exchanges(benchmark::State& state, Library library, std::uint32_t baud) {
    if (!Simulator().Ready()) {
        state.SkipWithError("simulator failed");
        return;
    }
    Connection connection(library.Kind, baud);
    if (!connection.Open()) {
        state.SkipWithError("connection failed");
        return;
    }
    const std::uint8_t module = ModuleAt(baud);
    // A new connection first waits for a quiet line: set-up, not an exchange.
    zk::FrameData first;
    if (!connection.Command(module, zk::cmdRead, zk::regDigitalIo, first)) {
        state.SkipWithError(connection.Failure().c_str());
        return;
    }
    std::vector<double> seconds;
    const auto start = Clock::now();
    for (auto _ : state) {
        zk::FrameData data;
        const auto begun = Clock::now();
        if (!connection.Command(module, zk::cmdRead, zk::regDigitalIo, data)) {
            state.SkipWithError(connection.Failure().c_str());
            return;
        }
        seconds.push_back(duration<double>(Clock::now() - begun).count());
    }
    ReportRates(
        state, start, seconds,
        ExchangeOnLine(library.Kind, baud) + GapAfter(library.Kind, baud, nanoseconds::zero()));
}

// The same request written and its reply read on the same line without a
// library: what the paced line, the simulator and this machine's scheduling
// allow a Trelbus-2 exchange at all.
class BareTrelbusClient {
public:
    explicit BareTrelbusClient(std::uint32_t baud)
        : fd_(open(
              (zkplatform::RuntimeFolderPath() + "/" + zkplatform::ComLinkName(kComPort)).c_str(),
              O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {
        termios line{};
        if (fd_ < 0 || tcgetattr(fd_, &line) != 0) return;
        cfmakeraw(&line);
        line.c_cflag |= CLOCAL | CREAD | CSTOPB;
        const auto speed = zkplatform::TermiosSpeedOf(baud);
        if (!speed || cfsetispeed(&line, *speed) != 0 || cfsetospeed(&line, *speed) != 0) return;
        ready_ = tcsetattr(fd_, TCSANOW, &line) == 0;
    }
    ~BareTrelbusClient() {
        if (fd_ >= 0) close(fd_);
    }
    BareTrelbusClient(const BareTrelbusClient&) = delete;
    BareTrelbusClient& operator=(const BareTrelbusClient&) = delete;

    bool Ready() const { return ready_; }
    bool RoundTrip(const zkwire::Frame& frame) {
        const auto out = zkwire::EncodeSerialFrame(frame);
        if (write(fd_, out.data(), out.size()) != static_cast<ssize_t>(out.size())) return false;
        std::size_t got = 0;
        std::array<std::uint8_t, zkwire::kSerialFrameSize> in{};
        while (got < in.size()) {
            pollfd entry{fd_, POLLIN, 0};
            if (poll(&entry, 1, 1000) != 1) return false;
            const ssize_t n = read(fd_, in.data() + got, in.size() - got);
            if (n > 0) got += static_cast<std::size_t>(n);
        }
        return true;
    }

private:
    int fd_;
    bool ready_ = false;
};

void BareExchanges(benchmark::State& state, std::uint32_t baud) {
    if (!Simulator().Ready()) {
        state.SkipWithError("simulator failed");
        return;
    }
    BareTrelbusClient client(baud);
    if (!client.Ready()) {
        state.SkipWithError("no line");
        return;
    }
    const zkwire::Frame request{ModuleAt(baud), zk::cmdRead, zk::regDigitalIo, 0, 0, 0, 0, 0};
    std::vector<double> seconds;
    const auto start = Clock::now();
    for (auto _ : state) {
        const auto begun = Clock::now();
        if (!client.RoundTrip(request)) {
            state.SkipWithError("round trip failed");
            return;
        }
        seconds.push_back(duration<double>(Clock::now() - begun).count());
    }
    ReportRates(state, start, seconds, ExchangeOnLine(zk::ikCom, baud));
}

// --- What a technician waits for ---------------------------------------------------

struct Step {
    std::uint8_t Command;
    std::uint8_t Parameter;
    zk::FrameData Data;
    bool PauseAfter;
};
struct Sequence {
    const char* Name;
    std::vector<Step> Steps;
};

void ReadCell(std::vector<Step>& steps, std::uint16_t cell, bool pause) {
    steps.push_back({zk::cmdReadConfig, zk::ConfigPage(cell), zk::ReadConfigData(cell), pause});
}
// A write and its read-back.
void WriteCell(std::vector<Step>& steps, std::uint16_t cell, std::uint8_t value, bool pause) {
    steps.push_back(
        {zk::cmdWriteConfig, zk::ConfigPage(cell), zk::WriteConfigData(cell, value), pause});
    ReadCell(steps, cell, pause);
}

// The sequences of the windows: the analog input settings read and write
// their twelve range cells with a 1 ms pause after every exchange; the
// analog live values read 24 registers per tick; the calibration stores its
// seven constant bytes (here input 0's identity block for range 0), each
// read back, without pauses.
std::vector<Sequence> Sequences() {
    constexpr std::uint8_t kRange = 0;  // +/- 10 V
    const zk::CalibrationBytes block = zk::EncodeCalibrationBlock(zk::CalibrationBlock{});
    Sequence read{"ConfigRead12", {}};
    Sequence write{"ConfigWrite12", {}};
    for (unsigned input = 0; input < zk::kAnalogInputCount; ++input) {
        ReadCell(read.Steps, zk::AinRangeCell(input), true);
        WriteCell(write.Steps, zk::AinRangeCell(input), kRange, true);
    }
    Sequence tick{"AnalogTick", {}};
    for (unsigned input = 0; input < zk::kAnalogInputCount; ++input)
        tick.Steps.push_back(
            {zk::cmdRead, static_cast<std::uint8_t>(zk::regAinValue + input), {}, false});
    for (unsigned row = 0; row < zk::kAnalogInputCount; ++row)
        tick.Steps.push_back(
            {zk::cmdRead, static_cast<std::uint8_t>(zk::regAinPairValue + row), {}, false});
    Sequence store{"CalibrationStore7", {}};
    for (unsigned k = 0; k < zk::kCalibrationStoredBytes; ++k)
        WriteCell(store.Steps, static_cast<std::uint16_t>(zk::CalBlockAddress(0, 0) + k), block[k],
                  false);
    return {read, write, tick, store};
}

nanoseconds SequenceOnLine(zk::InterfaceKind kind, std::uint32_t baud, const Sequence& sequence) {
    nanoseconds total{};
    for (const Step& step : sequence.Steps)
        total += ExchangeOnLine(kind, baud) +
                 GapAfter(kind, baud, step.PauseAfter ? kPause : nanoseconds::zero());
    return total;
}

void RunSequence(benchmark::State& state, Library library, std::size_t which) {
    if (!Simulator().Ready()) {
        state.SkipWithError("simulator failed");
        return;
    }
    Connection connection(library.Kind, kSequenceSpeed);
    const std::uint8_t module = ModuleAt(kSequenceSpeed);
    // A new connection first waits for a quiet line: set-up, not part of a sequence.
    zk::FrameData first;
    if (!connection.Open() || !connection.Command(module, zk::cmdIdentify, 0, first)) {
        state.SkipWithError(connection.Open() ? connection.Failure().c_str() : "connection failed");
        return;
    }
    const Sequence sequence = Sequences()[which];
    const auto start = Clock::now();
    for (auto _ : state) {
        for (const Step& step : sequence.Steps) {
            zk::FrameData data = step.Data;
            if (!connection.Command(module, step.Command, step.Parameter, data)) {
                state.SkipWithError(connection.Failure().c_str());
                return;
            }
            if (step.PauseAfter) std::this_thread::sleep_for(kPause);
        }
    }
    const double ms = duration<double, std::milli>(Clock::now() - start).count() /
                      static_cast<double>(state.iterations());
    const double limitMs =
        duration<double, std::milli>(SequenceOnLine(library.Kind, kSequenceSpeed, sequence))
            .count();
    state.counters["ms"] = ms;
    state.counters["limit_ms"] = limitMs;
    state.counters["of_limit"] = limitMs / ms;
}

// --- Registration and the summary ---------------------------------------------------

std::string ExchangeName(const Library& library, std::uint32_t baud) {
    return std::string("Exchanges/") + library.Name + "/" + std::to_string(baud);
}
std::string BareName(std::uint32_t baud) { return "BareTrelbus/" + std::to_string(baud); }
std::string SequenceName(const Library& library, const char* sequence) {
    return std::string("Sequence/") + library.Name + "/" + sequence;
}

void Register() {
    for (const std::uint32_t baud : kSpeeds)
        benchmark::RegisterBenchmark(BareName(baud).c_str(), BareExchanges, baud)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    for (const Library& library : kLibraries)
        for (const std::uint32_t baud : kSpeeds)
            benchmark::RegisterBenchmark(ExchangeName(library, baud).c_str(), Exchanges, library,
                                         baud)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
    const std::vector<Sequence> shapes = Sequences();
    for (const Library& library : kLibraries)
        for (std::size_t which = 0; which < shapes.size(); ++which)
            benchmark::RegisterBenchmark(SequenceName(library, shapes[which].Name).c_str(),
                                         RunSequence, library, which)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
}

// Keeps every run's counters by name (several with --benchmark_repetitions)
// and counts the runs that failed.
class CounterKeeper : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) ++failed_;
            if (run.error_occurred || run.run_type == Run::RT_Aggregate) continue;
            auto& kept = counters_[run.run_name.function_name];
            for (const auto& [name, counter] : run.counters) kept[name].push_back(counter.value);
        }
    }

    // The median of a counter over the runs of a benchmark; 0 when none ran.
    double Median(const std::string& benchmark, const std::string& counter) const {
        const std::vector<double> sorted = Sorted(benchmark, counter);
        if (sorted.empty()) return 0;
        const std::size_t middle = sorted.size() / 2;
        return sorted.size() % 2 != 0 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
    }
    double Highest(const std::string& benchmark, const std::string& counter) const {
        const std::vector<double> sorted = Sorted(benchmark, counter);
        return sorted.empty() ? 0 : sorted.back();
    }

    int Failed() const { return failed_; }

private:
    std::vector<double> Sorted(const std::string& benchmark, const std::string& counter) const {
        const auto found = counters_.find(benchmark);
        if (found == counters_.end()) return {};
        const auto values = found->second.find(counter);
        if (values == found->second.end()) return {};
        std::vector<double> sorted = values->second;
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }

    std::map<std::string, std::map<std::string, std::vector<double>>> counters_;
    int failed_ = 0;
};

void PrintSummary(const CounterKeeper& keeper) {
    std::printf(
        "\nExchanges per second through ModuleCommand on a paced line (8E2, turnaround "
        "%u characters), beside the wire limit; target %.2f. Medians of the runs; best: the "
        "highest run; median exchange: the wire limit over the median exchange's time:\n",
        zksim::kDefaultTurnaroundCharacters, kTarget);
    std::printf("%-8s %8s %10s %12s %9s %6s %16s\n", "library", "Bd", "per s", "wire limit",
                "of limit", "best", "median exchange");
    struct Row {
        const char* Label;
        std::uint32_t Baud;
        std::string Benchmark;
    };
    std::vector<Row> rows;
    for (const std::uint32_t baud : kSpeeds) rows.push_back({"none", baud, BareName(baud)});
    for (const Library& library : kLibraries)
        for (const std::uint32_t baud : kSpeeds)
            rows.push_back({library.Name, baud, ExchangeName(library, baud)});
    for (const Row& row : rows) {
        const double ratio = keeper.Median(row.Benchmark, "of_limit");
        if (ratio <= 0) continue;
        std::printf("%-8s %8u %10.1f %12.1f %9.3f %6.3f %16.3f%s\n", row.Label, row.Baud,
                    keeper.Median(row.Benchmark, "per_s"),
                    keeper.Median(row.Benchmark, "limit_per_s"), ratio,
                    keeper.Highest(row.Benchmark, "of_limit"),
                    keeper.Median(row.Benchmark, "median_of_limit"),
                    ratio < kTarget ? "  below target" : "");
    }
    std::printf("\nWhat a technician waits for at %u Bd, ms (wire limit):\n", kSequenceSpeed);
    std::printf("%-18s", "sequence");
    for (const Library& library : kLibraries) std::printf(" %20s", library.Name);
    std::printf("\n");
    for (const Sequence& sequence : Sequences()) {
        std::printf("%-18s", sequence.Name);
        for (const Library& library : kLibraries) {
            const std::string name = SequenceName(library, sequence.Name);
            char cell[32];
            std::snprintf(cell, sizeof cell, "%.0f (%.0f)", keeper.Median(name, "ms"),
                          keeper.Median(name, "limit_ms"));
            std::printf(" %20s", cell);
        }
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Register();
    CounterKeeper keeper;
    benchmark::RunSpecifiedBenchmarks(&keeper);
    benchmark::Shutdown();
    PrintSummary(keeper);
    // A run that could not measure is a failure, so that the smoke test in
    // the test suite catches a benchmark that no longer works.
    if (keeper.Failed() > 0) {
        std::printf("%d run(s) failed\n", keeper.Failed());
        return 1;
    }
    return 0;
}

// The trend's sampling against the simulator as a child process, in
// alternating rounds within one run:
// - sampling twelve analog inputs as fast as the line allows, beside bare
//   ModuleCommand exchanges on the same connection (target: 0.95), over UDP
//   (ZK9010) and over a paced line at 9600 Bd (ZKCOM and ZKMCOM), where it
//   is also set beside the wire limit;
// - a settings window's read of twelve cells (the tool's 1 ms pause after
//   each) while the trend samples at its fastest, beside the same read alone
//   (target: at most 2).
//
//   trend_bench [--rounds=N] [--seconds=S] [--only=udp|serial]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "BenchmarkRounds.h"
#include "DriverTestSupport.h"
#include "SimulatorChild.h"
#include "SimulatorSession.h"
#include "comm/ArbitratedExchange.h"
#include "comm/DriverLayer.h"
#include "comm/LineSettings.h"
#include "comm/ModuleCommand.h"
#include "comm/ModuleLink.h"
#include "config/ConfigTransfer.h"
#include "core/TData.h"
#include "protocol/CommandSet.h"
#include "protocol/InterfaceTraits.h"
#include "protocol/WireFormat.h"
#include "trend/TrendSampler.h"
#include "zksim/Simulator.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::duration;
using std::chrono::nanoseconds;

// The COM port the simulator child serves (--com, --paced). The serial connection opens it through
// block[0].
constexpr unsigned kComPort = 7;
// The serial rate given to ConfigureLikeTheTool, and the rate WireLimit derives its character time
// from.
constexpr std::uint32_t kBaud = 9600;

// One tested interface. `Serial` chooses the simulator's arguments, the parameter block, the
// number of settings reads and whether the wire limit is printed.
struct Line {
    const char* Name;
    zk::InterfaceKind Kind;
    bool Serial;
};

// The record connected through `line` to the simulator.
class Connection {
public:
    // Over UDP, the block carries the simulator's UDP port in block[1], 1000 and 4 in block[2] and
    // block[3], and the loopback host. A serial block carries only the port. The record is filled
    // only when opening and configuring both succeed. A nonzero handle left by a failed step is
    // closed here, because the destructor closes only a handle stored in data_.
    Connection(const Line& line, const zkbench::SimulatorChild& simulator) {
        zk::SetDriverSearchFolder(zktest::DriverFolder());
        zk::DriverParamBlock block{};
        std::string host;
        if (line.Serial) {
            block[0] = kComPort;
        } else {
            block[1] = simulator.UdpPort();
            block[2] = 1000;
            block[3] = 4;
            host = "127.0.0.1";
        }
        std::uint32_t handle = 0;
        if (zk::DriverOpen(line.Kind, handle, block, host) == 0 &&
            zke2e::ConfigureLikeTheTool(line.Kind, handle, kBaud, 500) == 0) {
            data_.InterfaceType = line.Kind;
            data_.DriverHandle = handle;
            data_.Connected = true;
            data_.ModuleAddress = 1;
        } else if (handle != 0) {
            zk::DriverClose(line.Kind, handle);
        }
    }
    // Closes only a handle stored by a successful open and configure.
    ~Connection() {
        if (data_.DriverHandle != 0) zk::DriverClose(data_.InterfaceType, data_.DriverHandle);
    }
    bool Open() const { return data_.Connected; }
    const zk::TData& Data() const { return data_; }

private:
    zk::TData data_;
};

// Counts the cells whose Ok() is false across every accepted row. The benchmarks only check
// whether the count stayed zero.
class Counting : public zk::SampleSink {
public:
    void Accept(const zk::SampleRow& row) override {
        for (const zk::SampleCell& cell : row.Cells)
            if (!cell.Ok()) ++Failed;
    }
    std::atomic<std::uint64_t> Failed{0};
};

// Analog inputs 0 to 11, with Fastest set so the sampler reads as fast as the line allows instead
// of at a period.
zk::TrendSettings Fastest() {
    zk::TrendSettings settings;
    for (std::uint8_t n = 0; n < 12; ++n) settings.Channels.push_back({zk::ChannelKind::Analog, n});
    settings.Fastest = true;
    return settings;
}

// Bare ModuleCommand reads of AIN0, per second.
double BareRate(const zk::TData& data, double seconds, bool& ok) {
    // Reads AIN at module address 1 back to back until `seconds` pass. Status starts at 0xFF, so
    // an exchange counts as failed unless the call sets it to 0. The rate divides by the measured
    // elapsed time, which includes the last exchange begun before the deadline. `ok` is only ever
    // cleared.
    zk::SlotBuffer reply{};
    std::uint64_t count = 0;
    const auto start = Clock::now();
    const auto until = start + duration<double>(seconds);
    while (Clock::now() < until) {
        zk::FrameData frame;
        std::uint8_t status = 0xFF;
        zk::ModuleCommand(data.InterfaceType, data.DriverHandle, 1, zk::cmdRead, zk::regAinValue,
                          frame, status, reply);
        if (status != 0) ok = false;
        ++count;
    }
    return double(count) / duration<double>(Clock::now() - start).count();
}

// Trend exchanges per second, sampling as fast as the line allows.
double TrendRate(const zk::TData& data, double seconds, bool& ok) {
    // The sampler works on a copy of the connection. The rate divides its exchanges by the time
    // from before Start to after Stop.
    zk::LineModuleLink link(zk::CopyOfConnection(data), data.ModuleAddress);
    Counting counting;
    zk::TrendSampler sampler(link, Fastest(), {&counting});
    const auto start = Clock::now();
    sampler.Start();
    std::this_thread::sleep_for(duration<double>(seconds));
    sampler.Stop();
    if (counting.Failed != 0) ok = false;
    return double(sampler.Exchanges()) / duration<double>(Clock::now() - start).count();
}

// Its Sleep really sleeps, so the tool's 1 ms pause after each cell is part of the timed read. The
// status text is kept in Last, and events are not processed.
class PausingHost : public zk::TransferHost {
public:
    void ShowTransferStatus(const std::string& text) override { Last = text; }
    void ProcessPendingEvents() override {}
    void Sleep(unsigned ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    std::string Last;
};

// The median time of the analog settings window's "Přečíst" (12 cells), with
// or without the trend sampling meanwhile.
double SettingsRead(const zk::TData& data, int reads, bool withTrend, bool& ok) {
    // The sampler is built every time but started only when `withTrend` is set. The 50 ms head
    // start lets it run before the first timed read. Stop is called in both cases.
    zk::LineModuleLink trendLink(zk::CopyOfConnection(data), data.ModuleAddress);
    Counting counting;
    zk::TrendSampler sampler(trendLink, Fastest(), {&counting});
    if (withTrend) {
        sampler.Start();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The window reads through the connection itself, while the trend has its own link on a copy,
    // so the two compete on one line.
    zk::DriverModuleLink window(data, data.ModuleAddress);
    std::vector<double> times;
    for (int i = 0; i < reads; ++i) {
        PausingHost host;
        zk::ModuleConfigImage image;
        const auto begun = Clock::now();
        // A failed read clears `ok`, but its time is still recorded.
        if (!zk::ReadConfiguration(&data, window, zk::AnalogRangeTransferList(), image, host))
            ok = false;
        times.push_back(duration<double>(Clock::now() - begun).count());
    }
    sampler.Stop();
    if (counting.Failed != 0) ok = false;
    return zkbench::Median(times);
}

// Exchanges per second the line allows: the frames both ways, the module's
// turnaround and, for Modbus RTU, the silence after each frame.
double WireLimit(zk::InterfaceKind kind) {
    // One exchange is two frames plus the module's turnaround, all counted in character times at
    // kBaud. For Modbus RTU the frame size differs and two frame silences are added. The result is
    // the inverse of that duration in seconds.
    const nanoseconds c = zkwire::CharacterTime(kBaud, true, 2);
    nanoseconds exchange =
        c * (2 * zkwire::kSerialFrameSize) + c * zksim::kDefaultTurnaroundCharacters;
    if (zk::IsModbusInterface(kind))
        exchange = c * (2 * zkwire::kModbusFrameSize) + 2 * zkwire::FrameSilence(c) +
                   c * zksim::kDefaultTurnaroundCharacters;
    return 1.0 / duration<double>(exchange).count();
}

// One entry per round. Rates are per second, read times in ms, and OfBare and Fairness hold the
// per-round ratios. Medians of these are printed.
struct Figures {
    std::vector<double> Bare, Trend, OfBare, Alone, With, Fairness;
};

}  // namespace

// An unknown argument prints the usage and returns 2. Rounds is at least 1. Seconds is taken as
// atof gives it.
int main(int argc, char** argv) {
    int rounds = 5;
    double seconds = 2.0;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            rounds = std::max(1, std::atoi(argv[i] + 9));
        else if (std::strncmp(argv[i], "--seconds=", 10) == 0)
            seconds = std::atof(argv[i] + 10);
        else if (std::strncmp(argv[i], "--only=", 7) == 0)
            only = argv[i] + 7;
        else {
            std::fprintf(stderr,
                         "usage: trend_bench [--rounds=N] [--seconds=S] [--only=udp|serial]\n");
            return 2;
        }
    }
    const Line lines[] = {{"ZK9010 (UDP)", zk::ikLanConverter, false},
                          {"ZKCOM 9600 Bd", zk::ikCom, true},
                          {"ZKMCOM 9600 Bd", zk::ikModbusCom, true}};
    int failures = 0;
    for (const Line& line : lines) {
        // --only=udp skips the serial lines and --only=serial skips UDP. Any other value runs all
        // three.
        if ((only == "udp" && line.Serial) || (only == "serial" && !line.Serial)) continue;
        // The serial lines get a simulator with UDP and cards off, serving the COM port paced like
        // a real line.
        const std::vector<std::string> paced = {"--no-udp", "--no-cards",
                                                "--com",    std::to_string(kComPort),
                                                "--paced",  std::to_string(kComPort)};
        // A new simulator child is started for each line.
        zkbench::SimulatorChild simulator =
            line.Serial ? zkbench::SimulatorChild(paced)
                        : zkbench::SimulatorChild(zkbench::SimulatorChild::Line::Udp, kComPort);
        // A failed start or connection counts as a failure and skips the line.
        if (!simulator.Ready()) {
            std::printf("%s: the simulator did not start\n", line.Name);
            ++failures;
            continue;
        }
        Connection connection(line, simulator);
        if (!connection.Open()) {
            std::printf("%s: no connection\n", line.Name);
            ++failures;
            continue;
        }
        const zk::TData& data = connection.Data();
        // Three reads over the serial lines, forty over UDP.
        const int reads = line.Serial ? 3 : 40;
        Figures f;
        bool ok = true;
        for (int round = 0; round < rounds; ++round) {
            // Odd rounds run the four measurements in reverse order, so that neither one always
            // runs first.
            const bool reversed = round % 2 == 1;
            double bare = 0, trend = 0, alone = 0, with = 0;
            if (!reversed) {
                bare = BareRate(data, seconds, ok);
                trend = TrendRate(data, seconds, ok);
                alone = SettingsRead(data, reads, false, ok);
                with = SettingsRead(data, reads, true, ok);
            } else {
                with = SettingsRead(data, reads, true, ok);
                alone = SettingsRead(data, reads, false, ok);
                trend = TrendRate(data, seconds, ok);
                bare = BareRate(data, seconds, ok);
            }
            f.Bare.push_back(bare);
            f.Trend.push_back(trend);
            // For example, 95 trend exchanges/s against 100 bare gives 0.95, just at the target.
            f.OfBare.push_back(trend / bare);
            // Seconds to milliseconds.
            f.Alone.push_back(alone * 1000);
            f.With.push_back(with * 1000);
            // For example, 30 ms alone and 54 ms with the trend gives 1.8, within the target of 2.
            f.Fairness.push_back(with / alone);
        }
        // `ok` covers every round of this line.
        if (!ok) {
            std::printf("%s: an exchange failed\n", line.Name);
            ++failures;
        }
        std::printf("%s, %d rounds of %.1f s:\n", line.Name, rounds, seconds);
        std::printf(
            "  bare exchanges/s %.1f, trend exchanges/s %.1f, trend/bare %s (target 0.95)\n",
            zkbench::Median(f.Bare), zkbench::Median(f.Trend),
            zkbench::RatioText(f.OfBare, 3).c_str());
        // The wire limit is printed only for the serial lines.
        if (line.Serial) {
            const double limit = WireLimit(line.Kind);
            std::vector<double> ofLimit, bareOfLimit;
            for (double t : f.Trend) ofLimit.push_back(t / limit);
            for (double b : f.Bare) bareOfLimit.push_back(b / limit);
            std::printf("  wire limit %.1f/s: trend %s of it, bare %s\n", limit,
                        zkbench::RatioText(ofLimit, 3).c_str(),
                        zkbench::RatioText(bareOfLimit, 3).c_str());
        }
        std::printf(
            "  settings read of 12 cells: alone %.1f ms, with the trend %.1f ms, ratio %s "
            "(target at most 2)\n",
            zkbench::Median(f.Alone), zkbench::Median(f.With),
            zkbench::RatioText(f.Fairness, 2).c_str());
        // Flushed so that each line's results appear before the next simulator starts.
        std::fflush(stdout);
    }
    // Only a failed start, connection or exchange sets the exit code. Missed targets are printed
    // but still return 0.
    return failures == 0 ? 0 : 1;
}

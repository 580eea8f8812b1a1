// zkgate under load, against zkmodsim children and a local Mosquitto:
//
// 1. Three LAN buses of ten modules each, every value group back to back
//    (AIN0-11, DIN, status): each bus's exchange rate through the gateway
//    beside the bare rate of the same exchanges on the same three buses at
//    once, in alternating rounds (target: at least 0.95 on every bus); the
//    time from a reply's arrival to a subscriber's receipt (p50, p99; target
//    p99 under 5 ms); the gateway's CPU time at that load.
// 2. A paced serial line at 9600 Bd (ZKCOM, ten modules): exchanges per
//    second beside the wire limit (target: at least 0.95).
// 3. With --soak-minutes=M, the first load for M minutes: the process's
//    resident memory every ten seconds.
//
//     gate_bench [--rounds=5] [--seconds=3] [--publish-ms=1000] [--serial-seconds=20]
//                [--parts=123] [--soak-minutes=0] [--soak-delay-ms=0] [--log]
//
// --parts=4 measures the first load side by side instead: the gateway on
// three buses and bare exchanges on three others at the same time.

#include <mosquitto.h>
#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BenchmarkRounds.h"
#include "MosquittoBroker.h"
#include "ProcessMeasures.h"
#include "SimulatorChild.h"
#include "TempFolder.h"
#include "comm/BusLine.h"
#include "gate/Gateway.h"
#include "protocol/CommandSet.h"
#include "protocol/WireFormat.h"
#include "service/ModuleIo.h"
#include "zksim/Simulator.h"

namespace {

using namespace std::chrono;
using zk::gate::Clock;

// Each bus's median ratio of gateway over bare exchange rate must reach this, and so must the
// serial run's rate over its wire limit.
constexpr double kRateTarget = 0.95;
// The p99 from reply to subscriber, in milliseconds, judged only in part 2.
constexpr double kLatencyTargetMs = 5.0;
// main gives this password to both broker users: gw for the gateway and reader for the Subscriber.
constexpr const char* kPassword = "bench-Secret-1";

// The gateway's log, not wanted among the figures.
bool showLog = false;  // --log
// With --log the gateway's log goes to stderr. Otherwise it goes to a stream without a buffer,
// which sets badbit so that every write is dropped. The stream is static, so it outlives every
// GatewayLog built on it.
std::ostream& Quiet() {
    if (showLog) return std::cerr;
    static std::ostream sink(nullptr);
    return sink;
}

// Buses has no flag and stays 3; Parse sets the others.
struct Options {
    int Rounds = 5;
    double Seconds = 3;
    int Buses = 3;
    int Modules = 10;
    double SerialSeconds = 20;
    double SoakMinutes = 0;
    int PublishMs = 1000;
    std::string Parts = "123";
    int SoakDelayMs = 0;  // in the memory run each reply this late, every reading published
};

// Arguments are matched by prefix, the last one of a kind wins, and unknown ones are ignored. atoi
// and atof give 0 for text that is not a number, which the clamps raise: rounds to 1, seconds to
// 0.5, modules to 1. Modules are capped at 255, one byte of address. --parts stays a string that
// main searches for the digits 1 to 4.
Options Parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto value = [&a](const char* name) -> const char* {
            // rfind at position 0 is a prefix test; the returned pointer starts just past the '='.
            return a.rfind(name, 0) == 0 ? a.c_str() + std::strlen(name) : nullptr;
        };
        if (const char* v = value("--rounds=")) o.Rounds = std::max(1, std::atoi(v));
        if (const char* v = value("--seconds=")) o.Seconds = std::max(0.5, std::atof(v));
        if (const char* v = value("--serial-seconds=")) o.SerialSeconds = std::atof(v);
        if (const char* v = value("--soak-minutes=")) o.SoakMinutes = std::atof(v);
        if (const char* v = value("--modules=")) o.Modules = std::clamp(std::atoi(v), 1, 255);
        if (const char* v = value("--publish-ms=")) o.PublishMs = std::max(0, std::atoi(v));
        if (const char* v = value("--parts=")) o.Parts = v;
        if (a == "--log") showLog = true;
        if (const char* v = value("--soak-delay-ms=")) o.SoakDelayMs = std::max(0, std::atoi(v));
    }
    return o;
}

// When each message's reply arrived, by its number (the last 2^22).
class SampledTimes {
public:
    // kSize is a power of two, so seq & (kSize - 1) is seq modulo kSize. For example, seq 4194305
    // and seq 1 share slot 1, and the later note overwrites the earlier. A slot never noted reads
    // back as the clock's epoch.
    SampledTimes() : times_(kSize) {}
    // Stores the clock's tick count, from which Of rebuilds the time point.
    void Note(std::uint64_t seq, Clock::time_point sampled) {
        times_[seq & (kSize - 1)].store(sampled.time_since_epoch().count(),
                                        std::memory_order_relaxed);
    }
    Clock::time_point Of(std::uint64_t seq) const {
        return Clock::time_point(
            Clock::duration(times_[seq & (kSize - 1)].load(std::memory_order_relaxed)));
    }

private:
    static constexpr std::size_t kSize = 1 << 22;
    std::vector<std::atomic<Clock::rep>> times_;
};

// Counts what arrives per bus and, while asked to, how long each reading
// took from its reply to here. Its own CPU time is known, to be told apart
// from the gateway's in this process.
class Subscriber {
public:
    // Passes this as the mosquitto user data. The capture-free lambdas convert to the plain
    // callbacks the library takes and find the Subscriber through it, so the object has to stay
    // where it was built.
    Subscriber(std::uint16_t port, const SampledTimes& sampled, int buses)
        : sampled_(sampled), counts_(static_cast<std::size_t>(buses)) {
        mosquitto_lib_init();
        mosq_ = mosquitto_new("bench-reader", true, this);
        mosquitto_username_pw_set(mosq_, "reader", kPassword);
        // Runs on the thread started by mosquitto_loop_start, so the CPU clock taken here is that
        // network thread's. Cpu reports it, and the measurements subtract it from the process's.
        // The callback runs on every connection and subscribes anew each time.
        mosquitto_connect_callback_set(mosq_, [](struct mosquitto* m, void* self, int rc) {
            auto& s = *static_cast<Subscriber*>(self);
            s.clock_.store(0);
            clockid_t clock;
            if (pthread_getcpuclockid(pthread_self(), &clock) == 0) s.clock_.store(clock);
            s.connected_.store(rc == 0);
            mosquitto_subscribe(m, nullptr, "zk/bench/#", 1);
        });
        mosquitto_message_callback_set(
            mosq_, [](struct mosquitto*, void* self, const struct mosquitto_message* m) {
                static_cast<Subscriber*>(self)->Received(m);
            });
        // The loop thread is started first and carries out the asynchronous connect.
        mosquitto_loop_start(mosq_);
        mosquitto_connect_async(mosq_, "127.0.0.1", port, 30);
    }
    ~Subscriber() {
        // loop_stop without force waits for the loop thread to end after the disconnect, before
        // destroy frees the handle its callbacks use.
        mosquitto_disconnect(mosq_);
        mosquitto_loop_stop(mosq_, false);
        mosquitto_destroy(mosq_);
    }
    bool Connected() const { return connected_.load(); }
    // Zero until a connection has recorded a clock.
    double Cpu() const { return clock_.load() != 0 ? zkbench::CpuSeconds(clock_.load()) : 0; }
    std::uint64_t Count(int bus) const { return counts_[static_cast<std::size_t>(bus)].load(); }
    void Record(bool on) { recording_.store(on); }
    // Moving out leaves latencies_ empty, so the next run's readings start afresh.
    std::vector<double> TakeLatencies() {
        std::lock_guard guard(lock_);
        return std::move(latencies_);
    }

private:
    void Received(const struct mosquitto_message* m) {
        const auto now = Clock::now();
        // zk/bench/line<b>/...
        const char* topic = m->topic;
        // 13 is the length of zk/bench/line, so zk/bench/line2/... counts for bus index 1.
        // Counting goes on whether or not latencies are being recorded.
        if (std::strncmp(topic, "zk/bench/line", 13) == 0) {
            const int bus = std::atoi(topic + 13) - 1;
            if (bus >= 0 && bus < static_cast<int>(counts_.size()))
                counts_[static_cast<std::size_t>(bus)].fetch_add(1, std::memory_order_relaxed);
        }
        if (!recording_.load(std::memory_order_relaxed)) return;
        const std::string_view payload(static_cast<const char*>(m->payload),
                                       static_cast<std::size_t>(m->payloadlen));
        // The number after the last "seq": (6 characters) picks the slot in SampledTimes; payloads
        // without a value are not timed.
        const auto at = payload.rfind("\"seq\":");
        if (at == std::string_view::npos || payload.find("\"value\"") == std::string_view::npos)
            return;
        const std::uint64_t seq = std::strtoull(payload.data() + at + 6, nullptr, 10);
        const double ms = duration<double, std::milli>(now - sampled_.Of(seq)).count();
        std::lock_guard guard(lock_);
        // At most two million readings are kept between takes.
        if (latencies_.size() < 2'000'000) latencies_.push_back(ms);
    }

    const SampledTimes& sampled_;
    struct mosquitto* mosq_ = nullptr;
    std::vector<std::atomic<std::uint64_t>> counts_;
    std::atomic<clockid_t> clock_{0};
    std::atomic<bool> connected_{false};
    std::atomic<bool> recording_{false};
    std::mutex lock_;
    std::vector<double> latencies_;
};

// Every group is polled with no pause and published every publishMs, where 0 means each reading.
// The analog group, when on, covers every analog input, and the counter group is always off.
zk::gate::ModuleConfig Module(std::uint8_t address, bool analog, int publishMs = 0) {
    zk::gate::ModuleConfig module;
    module.Address = address;
    for (auto& group : module.Groups) {
        group.Enabled = true;
        group.Period = milliseconds(0);
        group.PublishEvery = milliseconds(publishMs);
    }
    auto& ain = module.Groups[static_cast<int>(zk::gate::ValueGroup::Ain)];
    ain.Enabled = analog;
    for (unsigned i = 0; i < zk::kAnalogInputCount; ++i) ain.Inputs.push_back(i);
    module.Groups[static_cast<int>(zk::gate::ValueGroup::Cnt)].Enabled = false;
    return module;
}

zk::gate::GatewayConfig BaseConfig(std::uint16_t brokerPort) {
    zk::gate::GatewayConfig config;
    config.Id = "bench";
    config.TopicPrefix = "zk";
    config.BufferSize = 1'000'000;
    config.Broker.Host = "127.0.0.1";
    config.Broker.Port = brokerPort;
    config.Broker.User = "gw";
    config.Broker.Password = kPassword;
    config.Broker.RetryMin = milliseconds(100);
    return config;
}

zk::gate::GatewayConfig LanConfig(std::uint16_t brokerPort, const std::vector<std::uint16_t>& ports,
                                  int modules, int publishMs) {
    zk::gate::GatewayConfig config = BaseConfig(brokerPort);
    for (std::size_t b = 0; b < ports.size(); ++b) {
        zk::gate::BusConfig bus;
        // Named line1, line2 and so on, to match the zk/bench/line<b> topics the Subscriber
        // counts.
        bus.Id = "line" + std::to_string(b + 1);
        bus.Interface.InterfaceType = zk::ikLanConverter;
        bus.Interface.IpAddress = "127.0.0.1";
        bus.Interface.UdpPort = ports[b];
        bus.Interface.UdpTimeout = 1000;
        // Modules take addresses 1 to modules, the same addresses ModuleOptions gives each
        // zkmodsim.
        for (int m = 1; m <= modules; ++m)
            bus.Modules.push_back(Module(static_cast<std::uint8_t>(m), true, publishMs));
        config.Buses.push_back(std::move(bus));
    }
    return config;
}

// One --module m:4411 pair for each address from 1 to modules.
std::vector<std::string> ModuleOptions(int modules) {
    std::vector<std::string> options;
    for (int m = 1; m <= modules; ++m)
        options.insert(options.end(), {"--module", std::to_string(m) + ":4411"});
    return options;
}

// The gateway's groups without the gateway: per bus a thread with a line of
// its own, module after module, AIN0-11, DIN and the status.
class BarePollers {
public:
    // One thread per bus; counts_ is sized in the initializer, before any thread indexes it with
    // b.
    BarePollers(const std::vector<std::uint16_t>& ports, int modules) : counts_(ports.size()) {
        for (std::size_t b = 0; b < ports.size(); ++b)
            threads_.emplace_back([this, b, port = ports[b], modules] { Poll(b, port, modules); });
    }
    ~BarePollers() {
        stop_ = true;
        for (auto& t : threads_) t.join();
    }
    BarePollers(const BarePollers&) = delete;
    BarePollers& operator=(const BarePollers&) = delete;

    // Reaches the bus count only when every thread has opened its line. A thread whose open fails
    // returns without counting itself, so Ready stays false.
    bool Ready() const { return ready_.load() == static_cast<int>(counts_.size()); }
    std::vector<std::uint64_t> Counts() const {
        std::vector<std::uint64_t> counts;
        for (const auto& c : counts_) counts.push_back(c.load());
        return counts;
    }

private:
    void Poll(std::size_t b, std::uint16_t port, int modules) {
        zk::TData lan;
        lan.InterfaceType = zk::ikLanConverter;
        lan.IpAddress = "127.0.0.1";
        lan.UdpPort = port;
        zk::BusLine line;
        if (!line.Open(lan, {}).Ok()) return;
        ++ready_;
        std::uint64_t n = 0;
        // Stop is checked before each module, so the destructor's join waits for at most one
        // module's reads.
        while (!stop_.load(std::memory_order_relaxed)) {
            for (int m = 1; m <= modules && !stop_.load(std::memory_order_relaxed); ++m) {
                zk::BusModuleLink link(line, static_cast<std::uint8_t>(m));
                for (unsigned i = 0; i < zk::kAnalogInputCount; ++i) {
                    double value;
                    unsigned decimals;
                    // Results and errors are ignored, and every request counts as an exchange:
                    // kAnalogInputCount analog reads, the digital inputs and the status for each
                    // module.
                    zk::ReadAnalogInput(link, i, value, decimals);
                }
                std::uint32_t bits;
                zk::ReadDigitalInputs(link, bits);
                zk::ReadStatusRegister(link, bits);
                n += zk::kAnalogInputCount + 2;
                // Stored after every module, so Counts sees progress within one pass over the bus.
                counts_[b].store(n, std::memory_order_relaxed);
            }
        }
    }

    std::vector<std::atomic<std::uint64_t>> counts_;
    std::vector<std::thread> threads_;
    std::atomic<bool> stop_{false};
    std::atomic<int> ready_{0};
};

// Starts the pollers, gives them 300 ms to open their lines, then counts exchanges over measured
// seconds; an empty result makes the round fail. cpuPerExchangeUs is this process's CPU time, less
// the Subscriber thread's, over the window, per exchange in microseconds. For example, 0.6 s over
// 30000 exchanges gives 20.
std::vector<double> BareRates(const std::vector<std::uint16_t>& ports, int modules, double measured,
                              const Subscriber& subscriber, double& cpuPerExchangeUs) {
    BarePollers bare(ports, modules);
    std::this_thread::sleep_for(milliseconds(300));
    if (!bare.Ready()) return {};
    const auto before = bare.Counts();
    const double cpu = zkbench::CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - subscriber.Cpu();
    const auto start = Clock::now();
    std::this_thread::sleep_for(duration<double>(measured));
    const auto after = bare.Counts();
    const double elapsed = duration<double>(Clock::now() - start).count();
    cpuPerExchangeUs = zkbench::CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - subscriber.Cpu() - cpu;
    std::vector<double> rates;
    double exchanges = 0;
    for (std::size_t b = 0; b < ports.size(); ++b) {
        rates.push_back(static_cast<double>(after[b] - before[b]) / elapsed);
        exchanges += static_cast<double>(after[b] - before[b]);
    }
    cpuPerExchangeUs = cpuPerExchangeUs / exchanges * 1e6;
    return rates;
}

// Empty Rates means the gateway never warmed up.
struct GatewayRun {
    std::vector<double> Rates;      // exchanges per second per bus
    std::vector<double> Delivered;  // messages per second per bus at the subscriber
    double CpuCores = 0;            // the gateway's CPU time over the run, in cores
    std::vector<double> Latencies;
};

// Waits until every module on every bus is polled.
bool Warm(zk::gate::Gateway& gateway, std::size_t buses, std::uint64_t enough) {
    // Gives up after 20 s. A bus is warm once it has more than enough exchanges; with 10 modules,
    // callers pass 200.
    const auto deadline = Clock::now() + seconds(20);
    while (Clock::now() < deadline) {
        const auto counts = gateway.ExchangeCounts();
        if (counts.size() == buses && gateway.BrokerConnected() &&
            std::all_of(counts.begin(), counts.end(), [&](std::uint64_t c) { return c > enough; }))
            return true;
        std::this_thread::sleep_for(milliseconds(50));
    }
    return false;
}

// Builds a fresh Gateway on each call, so every round repeats start-up and warm-up before anything
// is counted. The queued observer notes each message's time by its sequence number, and the
// Subscriber subtracts that time from its receipt.
GatewayRun GatewayRates(const zk::gate::GatewayConfig& config, Subscriber& subscriber,
                        SampledTimes& sampled, double measured) {
    GatewayRun run;
    zk::gate::GatewayLog log(Quiet());
    zk::gate::Gateway gateway(log);
    gateway.SetQueuedObserver(
        [&sampled](std::uint64_t seq, Clock::time_point at) { sampled.Note(seq, at); });
    gateway.Start(config);
    const std::size_t buses = config.Buses.size();
    // Past each module's identification and ranges.
    if (!Warm(gateway, buses, 20 * config.Buses.front().Modules.size())) {
        gateway.Stop(milliseconds(0));
        return run;
    }
    std::this_thread::sleep_for(milliseconds(300));
    const auto before = gateway.ExchangeCounts();
    std::vector<std::uint64_t> delivered(buses);
    for (std::size_t b = 0; b < buses; ++b) delivered[b] = subscriber.Count(static_cast<int>(b));
    const double cpu = zkbench::CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - subscriber.Cpu();
    // Latencies are recorded only inside the counted window.
    subscriber.Record(true);
    const auto start = Clock::now();
    std::this_thread::sleep_for(duration<double>(measured));
    const auto after = gateway.ExchangeCounts();
    const double elapsed = duration<double>(Clock::now() - start).count();
    subscriber.Record(false);
    // CPU seconds over elapsed seconds; for example, 0.45 s over 3 s is 0.15 of a core.
    run.CpuCores =
        (zkbench::CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - subscriber.Cpu() - cpu) / elapsed;
    for (std::size_t b = 0; b < buses; ++b) {
        run.Rates.push_back(static_cast<double>(after[b] - before[b]) / elapsed);
        run.Delivered.push_back(
            static_cast<double>(subscriber.Count(static_cast<int>(b)) - delivered[b]) / elapsed);
    }
    run.Latencies = subscriber.TakeLatencies();
    gateway.Stop(seconds(2));
    return run;
}

// Sorts a copy and takes index floor(p × n), capped at n − 1. Of 200 values, p 0.99 picks index
// 198 and p 0.5 picks index 100; no values give 0.
double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1,
                           static_cast<std::size_t>(p * static_cast<double>(values.size())))];
}

// Rounds of bare exchanges and of the gateway on the same buses, alternating.
struct LoadResult {
    std::vector<std::vector<double>> Ratios;  // per bus, per round
    std::vector<double> Totals;               // all buses together, per round
    std::vector<double> CpuPerExchange;       // CPU per exchange, gateway / bare
    std::vector<double> Latencies;
    std::vector<double> Cores;
    // Rounds that could not be measured; main turns any of them into exit code 1.
    int Failed = 0;
};

LoadResult MeasureLoad(const Options& o, const std::vector<std::uint16_t>& ports,
                       std::uint16_t brokerPort, int publishMs, Subscriber& subscriber,
                       SampledTimes& sampled) {
    LoadResult result;
    result.Ratios.resize(ports.size());
    const auto config = LanConfig(brokerPort, ports, o.Modules, publishMs);
    // Odd rounds run bare first and even rounds run the gateway first, so a drift over the run
    // falls on both alike. Within a round the two run one after the other, never together.
    for (int round = 1; round <= o.Rounds; ++round) {
        std::vector<double> bare;
        double bareCpu = 0;
        GatewayRun through;
        if (round % 2 == 1) {
            bare = BareRates(ports, o.Modules, o.Seconds, subscriber, bareCpu);
            through = GatewayRates(config, subscriber, sampled, o.Seconds);
        } else {
            through = GatewayRates(config, subscriber, sampled, o.Seconds);
            bare = BareRates(ports, o.Modules, o.Seconds, subscriber, bareCpu);
        }
        // A round fails if either side lacks a rate for some bus.
        if (bare.size() != ports.size() || through.Rates.size() != ports.size()) {
            std::printf("round %d: could not measure\n", round);
            ++result.Failed;
            continue;
        }
        std::printf("round %d:", round);
        double bareTotal = 0, throughTotal = 0;
        for (std::size_t b = 0; b < ports.size(); ++b) {
            bareTotal += bare[b];
            throughTotal += through.Rates[b];
        }
        // A ratio of summed rates, not the mean of the per-bus ratios.
        result.Totals.push_back(throughTotal / bareTotal);
        for (std::size_t b = 0; b < ports.size(); ++b) {
            result.Ratios[b].push_back(through.Rates[b] / bare[b]);
            std::printf("  line%zu %.0f/%.0f = %.3f (%.0f msg/s)", b + 1, through.Rates[b], bare[b],
                        result.Ratios[b].back(), through.Delivered[b]);
        }
        // Cores per exchange per second is CPU seconds per exchange, and 1e6 turns that into
        // microseconds. For example, 0.15 cores at 7500 exchanges/s gives 20 us.
        const double throughCpu = through.CpuCores / throughTotal * 1e6;
        std::printf("  all %.3f  CPU %.0f %%, per exchange %.1f/%.1f us\n", result.Totals.back(),
                    100 * through.CpuCores, throughCpu, bareCpu);
        result.CpuPerExchange.push_back(throughCpu / bareCpu);
        result.Latencies.insert(result.Latencies.end(), through.Latencies.begin(),
                                through.Latencies.end());
        result.Cores.push_back(through.CpuCores);
        std::fflush(stdout);
    }
    return result;
}

// Prints each bus's median with its lowest and highest values. The flags only decide whether a
// verdict is printed; a miss does not change the exit code. Latencies from all rounds are pooled
// before the percentiles are taken.
void Report(const LoadResult& r, bool rateTarget, bool latencyTarget) {
    bool met = true;
    std::printf("  per bus, gateway over bare, median (lowest-highest):");
    for (std::size_t b = 0; b < r.Ratios.size(); ++b) {
        std::printf("  line%zu %s", b + 1, zkbench::RatioText(r.Ratios[b], 3).c_str());
        // A bus with no measured round counts as missed.
        met = met && !r.Ratios[b].empty() && zkbench::Median(r.Ratios[b]) >= kRateTarget;
    }
    if (rateTarget) std::printf("  (target >= %.2f): %s", kRateTarget, met ? "met" : "MISSED");
    std::printf("\n  all buses together: %s; CPU time per exchange, gateway / bare: %s",
                zkbench::RatioText(r.Totals, 3).c_str(),
                zkbench::RatioText(r.CpuPerExchange, 3).c_str());
    const double p50 = Percentile(r.Latencies, 0.5), p99 = Percentile(r.Latencies, 0.99);
    std::printf("\n  reply -> subscriber through Mosquitto: p50 %.2f ms, p99 %.2f ms, %zu readings",
                p50, p99, r.Latencies.size());
    if (latencyTarget)
        std::printf(" (target p99 < %.0f ms): %s", kLatencyTargetMs,
                    p99 < kLatencyTargetMs ? "met" : "MISSED");
    std::printf(
        "\n  gateway CPU: %.0f %% of one core (median of the rounds; this process without "
        "its subscriber)\n\n",
        100 * zkbench::Median(r.Cores));
    std::fflush(stdout);
}

// A zkmodsim per bus on UDP, `modules` modules each.
struct UdpBuses {
    // Starts one zkmodsim per bus, with a module pair per module followed by extra. It stops at
    // the first child that is not ready, which leaves Ports shorter than buses so that
    // Ready(buses) is false. The children are stopped when this object is destroyed.
    UdpBuses(int buses, int modules, const std::vector<std::string>& extra) {
        for (int b = 0; b < buses; ++b) {
            std::vector<std::string> options = ModuleOptions(modules);
            options.insert(options.end(), extra.begin(), extra.end());
            Children.push_back(std::make_unique<zkbench::SimulatorChild>(
                zkbench::SimulatorChild::Line::Udp, 0, options));
            if (!Children.back()->Ready()) return;
            Ports.push_back(Children.back()->UdpPort());
        }
    }
    bool Ready(int buses) const { return static_cast<int>(Ports.size()) == buses; }

    std::vector<std::unique_ptr<zkbench::SimulatorChild>> Children;
    std::vector<std::uint16_t> Ports;
};

// The gateway on one set of buses and bare exchanges on another at the same
// time, so that whatever else the machine does strikes both alike; the sets
// swap every round.
std::vector<std::vector<double>> SideBySide(const Options& o, const std::vector<std::uint16_t>& a,
                                            const std::vector<std::uint16_t>& b,
                                            std::uint16_t brokerPort, int publishMs,
                                            std::vector<double>& totals) {
    // a and b must be the same size, because bus i of the gateway set is compared with bus i of
    // the bare set. Unlike MeasureLoad, both sides run at once. A round that cannot be measured is
    // skipped without counting as failed. Printed rates divide by the nominal Seconds, not the
    // measured time.
    std::vector<std::vector<double>> ratios(a.size());
    for (int round = 1; round <= o.Rounds; ++round) {
        const auto& gatewayPorts = round % 2 == 1 ? a : b;
        const auto& barePorts = round % 2 == 1 ? b : a;
        zk::gate::GatewayLog log(Quiet());
        zk::gate::Gateway gateway(log);
        gateway.Start(LanConfig(brokerPort, gatewayPorts, o.Modules, publishMs));
        BarePollers bare(barePorts, o.Modules);
        if (!Warm(gateway, gatewayPorts.size(), 20 * static_cast<std::uint64_t>(o.Modules)) ||
            !bare.Ready()) {
            std::printf("round %d: could not measure\n", round);
            continue;
        }
        std::this_thread::sleep_for(milliseconds(300));
        const auto gatewayBefore = gateway.ExchangeCounts();
        const auto bareBefore = bare.Counts();
        std::this_thread::sleep_for(duration<double>(o.Seconds));
        const auto gatewayAfter = gateway.ExchangeCounts();
        const auto bareAfter = bare.Counts();
        std::printf("round %d:", round);
        double gatewayTotal = 0, bareTotal = 0;
        for (std::size_t i = 0; i < a.size(); ++i) {
            const auto through = static_cast<double>(gatewayAfter[i] - gatewayBefore[i]);
            const auto plain = static_cast<double>(bareAfter[i] - bareBefore[i]);
            gatewayTotal += through;
            bareTotal += plain;
            ratios[i].push_back(through / plain);
            std::printf("  line%zu %.0f/%.0f = %.3f", i + 1, through / o.Seconds, plain / o.Seconds,
                        ratios[i].back());
        }
        totals.push_back(gatewayTotal / bareTotal);
        std::printf("  all %.3f\n", totals.back());
        std::fflush(stdout);
        gateway.Stop(seconds(1));
    }
    return ratios;
}

}  // namespace

int main(int argc, char** argv) {
    const Options o = Parse(argc, argv);
    int failed = 0;

    // The broker keeps its files in a temporary folder; its ACL lets gw read and write zk/bench/#
    // and lets reader only read zk/#.
    zktest::TempFolder folder;
    zktest::MosquittoBroker broker(folder.Path());
    broker.AddUser("gw", kPassword);
    broker.AddUser("reader", kPassword);
    broker.SetAcl("user gw\ntopic readwrite zk/bench/#\nuser reader\ntopic read zk/#\n");
    if (zktest::MosquittoBroker::Program().empty() || !broker.Start()) {
        std::printf("Mosquitto cannot be started (scripts/deps.sh installs it)\n");
        return 1;
    }
    // Declared before the Subscriber, which keeps a reference to it, so it is destroyed after the
    // Subscriber.
    SampledTimes sampled;
    Subscriber subscriber(broker.Port(), sampled, o.Buses);

    // The soak run takes the place of every other part and returns 0 when done.
    if (o.SoakMinutes > 0) {
        // Replies at once, each topic every publishMs; or late as on a real
        // line, every reading published.
        const std::vector<std::string> delay =
            o.SoakDelayMs > 0 ? std::vector<std::string>{"--fault", "delay:prob=1", "--delay-ms",
                                                         std::to_string(o.SoakDelayMs)}
                              : std::vector<std::string>{};
        const int publishMs = o.SoakDelayMs > 0 ? 0 : o.PublishMs;
        UdpBuses buses(o.Buses, o.Modules, delay);
        if (!buses.Ready(o.Buses)) return 1;
        zk::gate::GatewayLog log(Quiet());
        zk::gate::Gateway gateway(log);
        gateway.Start(LanConfig(broker.Port(), buses.Ports, o.Modules, publishMs));
        const std::string published = publishMs > 0
                                          ? "each topic every " + std::to_string(publishMs) + " ms"
                                          : "every reading published";
        std::printf(
            "%d buses x %d modules back to back, replies %d ms late, %s, for %.0f min: "
            "resident memory of this process, exchanges, messages received\n",
            o.Buses, o.Modules, o.SoakDelayMs, published.c_str(), o.SoakMinutes);
        const auto start = Clock::now();
        double first = 0, last = 0, highest = 0;
        // Each sample follows a ten-second sleep, so the first comes at about 10 s and the loop
        // can run up to 10 s past SoakMinutes.
        while (Clock::now() - start < duration<double>(o.SoakMinutes * 60)) {
            std::this_thread::sleep_for(seconds(10));
            std::uint64_t total = 0, received = 0;
            for (const auto c : gateway.ExchangeCounts()) total += c;
            for (int b = 0; b < o.Buses; ++b) received += subscriber.Count(b);
            // ResidentKb over 1024 gives megabytes; first keeps the earliest sample.
            last = static_cast<double>(zkbench::ResidentKb()) / 1024.0;
            if (first == 0) first = last;
            highest = std::max(highest, last);
            std::printf("%6.0f s  %7.2f MB  %llu exchanges  %llu messages  buffer %zu\n",
                        duration<double>(Clock::now() - start).count(), last,
                        static_cast<unsigned long long>(total),
                        static_cast<unsigned long long>(received), gateway.Buffer().Size());
            std::fflush(stdout);
        }
        gateway.Stop(seconds(2));
        std::printf("resident memory: %.2f MB after 10 s, %.2f MB at the end, %.2f MB at most\n",
                    first, last, highest);
        return 0;
    }

    // Parts run in the order 1, 4, 2, 3, whatever the order in --parts. Each part has its own
    // simulators, which stop at the end of its block.
    if (o.Parts.find('1') != std::string::npos) {
        UdpBuses buses(o.Buses, o.Modules, {});
        if (!buses.Ready(o.Buses)) {
            std::printf("zkmodsim did not start\n");
            return 1;
        }
        const std::string published = o.PublishMs > 0 ? "each value's topic published every " +
                                                            std::to_string(o.PublishMs) + " ms"
                                                      : "every reading published";
        std::printf(
            "1. %d LAN buses x %d ZK-4411 answering at once (zkmodsim, a process per bus), "
            "every group back to back (AIN0-11, DIN, status), %s; %d rounds of %.1f s, the "
            "bare exchanges and the gateway alternating; exchanges/s through the gateway / bare "
            "(messages/s received):\n",
            o.Buses, o.Modules, published.c_str(), o.Rounds, o.Seconds);
        const LoadResult fastest =
            MeasureLoad(o, buses.Ports, broker.Port(), o.PublishMs, subscriber, sampled);
        failed += fastest.Failed;
        Report(fastest, true, false);
    }
    if (o.Parts.find('4') != std::string::npos) {
        // Two sets of o.Buses simulators; each round gives one set to the gateway and the other to
        // the bare pollers.
        UdpBuses first(o.Buses, o.Modules, {}), second(o.Buses, o.Modules, {});
        if (!first.Ready(o.Buses) || !second.Ready(o.Buses)) {
            std::printf("zkmodsim did not start\n");
            return 1;
        }
        std::printf(
            "4. The same as 1, side by side: %d buses through the gateway and %d bare at the "
            "same time, each with its own zkmodsim, the sets swapped every round:\n",
            o.Buses, o.Buses);
        std::vector<double> totals;
        const auto ratios =
            SideBySide(o, first.Ports, second.Ports, broker.Port(), o.PublishMs, totals);
        bool met = true;
        std::printf("  per bus, gateway over bare, median (lowest-highest):");
        for (std::size_t b = 0; b < ratios.size(); ++b) {
            std::printf("  line%zu %s", b + 1, zkbench::RatioText(ratios[b], 3).c_str());
            met = met && !ratios[b].empty() && zkbench::Median(ratios[b]) >= kRateTarget;
        }
        std::printf("  (target >= %.2f): %s\n  all buses together: %s\n\n", kRateTarget,
                    met ? "met" : "MISSED", zkbench::RatioText(totals, 3).c_str());
        std::fflush(stdout);
    }
    if (o.Parts.find('2') != std::string::npos) {
        // Every reply from every simulator is 2 ms late, and with publishMs 0 every reading is
        // published.
        UdpBuses buses(o.Buses, o.Modules, {"--fault", "delay:prob=1", "--delay-ms", "2"});
        if (!buses.Ready(o.Buses)) {
            std::printf("zkmodsim did not start\n");
            return 1;
        }
        std::printf(
            "2. The same with every reply 2 ms late (a converter's line at 115200 Bd), "
            "every reading published:\n");
        const LoadResult line = MeasureLoad(o, buses.Ports, broker.Port(), 0, subscriber, sampled);
        failed += line.Failed;
        Report(line, true, true);
    }

    if (o.SerialSeconds > 0 && o.Parts.find('3') != std::string::npos) {
        std::vector<std::string> options{"--paced", "1"};
        const auto modules = ModuleOptions(o.Modules);
        options.insert(options.end(), modules.begin(), modules.end());
        // The paced simulator serves COM port 1, the port the ikCom bus below names.
        zkbench::SimulatorChild paced(zkbench::SimulatorChild::Line::Pty, 1, options);
        if (!paced.Ready()) {
            std::printf("zkmodsim did not start\n");
            return 1;
        }
        zk::gate::GatewayConfig serial = BaseConfig(broker.Port());
        zk::gate::BusConfig bus;
        bus.Id = "line1";
        bus.Interface.InterfaceType = zk::ikCom;
        bus.Interface.ComPort = 1;
        // analog is false, so the serial modules leave the analog group off.
        for (int m = 1; m <= o.Modules; ++m)
            bus.Modules.push_back(Module(static_cast<std::uint8_t>(m), false));
        serial.Buses.push_back(bus);
        zk::gate::GatewayLog log(Quiet());
        zk::gate::Gateway gateway(log);
        gateway.Start(serial);
        std::this_thread::sleep_for(seconds(2));  // identification of every module
        const std::uint64_t before = gateway.ExchangeCounts().at(0);
        const auto start = Clock::now();
        std::this_thread::sleep_for(duration<double>(o.SerialSeconds));
        const double rate = static_cast<double>(gateway.ExchangeCounts().at(0) - before) /
                            duration<double>(Clock::now() - start).count();
        gateway.Stop(seconds(1));
        // 8E2: 12 bits a character; request and reply 10 characters each, the
        // module's turnaround between them.
        const auto c = zkwire::CharacterTime(9600, true, 2);
        const double limit = 1.0 / duration<double>(c * (2 * zkwire::kSerialFrameSize +
                                                         zksim::kDefaultTurnaroundCharacters))
                                       .count();
        std::printf(
            "3. Paced serial line, ZKCOM at 9600 Bd 8E2, %d modules, DIN and status back "
            "to back, every reading published, %.0f s: %.2f exchanges/s, wire limit "
            "%.2f/s = %.3f (target >= %.2f): %s\n",
            o.Modules, o.SerialSeconds, rate, limit, rate / limit, kRateTarget,
            rate / limit >= kRateTarget ? "met" : "MISSED");
    }
    // Only rounds that could not be measured fail the run; missed targets show only in the output.
    return failed > 0 ? 1 : 0;
}

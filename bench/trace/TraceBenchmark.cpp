// What the trace costs. Ratios are taken within each round between runs
// measured side by side (BenchmarkRounds.h).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BenchmarkRounds.h"
#include "DriverTestSupport.h"
#include "ProcessMeasures.h"
#include "SimulatorChild.h"
#include "SimulatorSession.h"
#include "comm/DriverLayer.h"
#include "comm/InternText.h"
#include "comm/ModuleCommand.h"
#include "comm/ProcessTrace.h"
#include "protocol/CommandSet.h"
#include "trace/TraceFormat.h"
#include "ui/TrafficWindowLogic.h"

namespace {

constexpr std::uint32_t kTimeoutMs = 1000;
constexpr std::size_t kRecords = 200'000;

// One connection over UDP to zkmodsim through the driver layer.
class UdpLine {
public:
    UdpLine() : simulator_(zkbench::SimulatorChild::Line::Udp, zke2e::kComPort) {
        if (!simulator_.Ready()) return;
        zk::SetDriverSearchFolder(zktest::DriverFolder());
        if (zk::DriverOpen(via_.Kind, handle_,
                           zke2e::InitBlockFor(via_, simulator_.UdpPort(), kTimeoutMs),
                           via_.Host) != 0)
            handle_ = 0;
    }
    ~UdpLine() {
        if (handle_ != 0) zk::DriverClose(via_.Kind, handle_);
    }
    UdpLine(const UdpLine&) = delete;
    UdpLine& operator=(const UdpLine&) = delete;

    bool Open() const { return handle_ != 0; }
    bool Exchange() {
        zk::FrameData data;
        std::uint8_t status = 0xFF;
        zk::ModuleCommand(via_.Kind, handle_, zke2e::kModule, zk::cmdRead, zk::regDigitalIo, data,
                          status, reply_);
        return status == 0;
    }

private:
    zkbench::SimulatorChild simulator_;
    const zke2e::Interface& via_ = zke2e::AllInterfaces()[4];
    std::uint32_t handle_ = 0;
    zk::SlotBuffer reply_{};
};

struct TraceCost {
    double OffRate = 0;          // exchanges per second, trace off
    double OnRate = 0;           // trace on, nobody reading
    std::vector<double> Ratios;  // rate on / off of each pair of blocks
    double OffCpuUs = 0;         // CPU of the exchanging thread per exchange
    double OnCpuUs = 0;
    std::vector<double> CpuRatios;  // its CPU off / on of each pair
};

// The trace on and off in alternating blocks over one connection, the order
// within a pair alternating too: the machine's slow swings (which core the
// simulator lands on, other processes, the clock) fall on both alike, where
// separate runs of each differ by a third between themselves. Beside the
// rate, the CPU time of the exchanging thread, which the scheduler's wake-ups
// do not blur.
std::optional<TraceCost> InterleavedExchanges(int pairs) {
    constexpr int kBlock = 250;
    UdpLine line;
    if (!line.Open()) return std::nullopt;
    using Clock = std::chrono::steady_clock;
    struct Spent {
        double Wall;
        double Cpu;
    };
    const auto block = [&](bool traced) -> std::optional<Spent> {
        if (traced)
            zk::StartTrace();
        else
            zk::StopTrace();
        const Clock::time_point begin = Clock::now();
        const double cpuBegin = zkbench::CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        for (int i = 0; i < kBlock; ++i)
            if (!line.Exchange()) return std::nullopt;
        return Spent{std::chrono::duration<double>(Clock::now() - begin).count(),
                     zkbench::CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpuBegin};
    };
    for (int i = 0; i < 2 * kBlock; ++i) line.Exchange();  // warm up both ends
    TraceCost cost;
    Spent on{0, 0};
    Spent off{0, 0};
    for (int pair = 0; pair < pairs; ++pair) {
        const bool onFirst = pair % 2 == 0;
        const std::optional<Spent> first = block(onFirst);
        const std::optional<Spent> second = block(!onFirst);
        if (!first || !second) {
            zk::StopTrace();
            return std::nullopt;
        }
        const Spent& pairOn = onFirst ? *first : *second;
        const Spent& pairOff = onFirst ? *second : *first;
        on = {on.Wall + pairOn.Wall, on.Cpu + pairOn.Cpu};
        off = {off.Wall + pairOff.Wall, off.Cpu + pairOff.Cpu};
        cost.Ratios.push_back(pairOff.Wall / pairOn.Wall);
        cost.CpuRatios.push_back(pairOff.Cpu / pairOn.Cpu);
    }
    zk::StopTrace();
    const double exchanges = kBlock * pairs;
    cost.OnRate = exchanges / on.Wall;
    cost.OffRate = exchanges / off.Wall;
    cost.OnCpuUs = 1e6 * on.Cpu / exchanges;
    cost.OffCpuUs = 1e6 * off.Cpu / exchanges;
    return cost;
}

zk::TraceRecord Typical(std::uint64_t n) {
    zk::TraceRecord r;
    r.Sequence = n;
    r.Kind = zk::ikLanConverter;
    r.Line = zk::InternText("lan 127.0.0.1:4001 / 9600 p1 1000 ms");
    r.Caller = zk::InternText("Okamžité hodnoty / Digitální vstupy");
    r.Text = zk::InternText("V pořádku");
    r.Address = 1;
    r.Command = zk::cmdRead;
    r.Parameter = zk::regDigitalIo;
    r.RequestSize = 8;
    r.Request = {1, 0, 29, 0, 0, 0, 0, 0};
    r.ReplySize = 5;
    r.Reply = {0, 0x12, 0x34, 0x56, static_cast<std::uint8_t>(n)};
    r.SendUs = 1'000'000 + 90 * n;
    r.ReceiveUs = r.SendUs + 85;
    return r;
}

// What recording one call adds to it: the two clock readings, the caller,
// and the push into a ring whose pages are touched for the first time, as
// they are while a new trace fills.
void RecordingOneCall(benchmark::State& state) {
    constexpr std::size_t kFresh = 100'000;
    auto ring = std::make_unique<zk::TraceRing>(kFresh);
    zk::TraceRecord r = Typical(0);
    std::size_t pushed = 0;
    for (auto _ : state) {
        if (pushed == kFresh) {
            state.PauseTiming();
            ring = std::make_unique<zk::TraceRing>(kFresh);
            pushed = 0;
            state.ResumeTiming();
        }
        r.SendUs = zk::TraceNowUs();
        r.Caller = zk::CurrentTraceCaller();
        r.ReceiveUs = zk::TraceNowUs();
        ring->Push(r);
        ++pushed;
    }
    state.SetItemsProcessed(state.iterations());
}

// JSON Lines into a file, in batches as the exports write.
void JsonLinesExport(benchmark::State& state) {
    std::vector<zk::TraceRecord> records;
    for (std::size_t n = 0; n < kRecords; ++n) records.push_back(Typical(n));
    const std::string path = "/tmp/zk-trace-bench-" + std::to_string(getpid()) + ".jsonl";
    for (auto _ : state) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        std::string batch;
        for (const zk::TraceRecord& r : records) {
            zk::AppendJsonLine(r, batch);
            if (batch.size() > (1u << 20)) {
                out.write(batch.data(), static_cast<std::streamsize>(batch.size()));
                batch.clear();
            }
        }
        out.write(batch.data(), static_cast<std::streamsize>(batch.size()));
    }
    std::remove(path.c_str());
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kRecords));
}

class NoHost : public zk::WindowHost {
public:
    void ShowStatus(int, const std::string&) override {}
    void ProcessPendingEvents() override {}
    void Sleep(unsigned) override {}
    void StartTimer(unsigned) override {}
    void StopTimer() override {}
    std::string DecimalSeparator() const override { return ","; }
    void CloseWindow() override {}
};

// The traffic window's ticks taking new records from the ring (rows,
// filters, statistics): its share of the user-interface thread per record.
void WindowTakesRecords(benchmark::State& state) {
    zk::TraceRing ring(kRecords);
    zk::TData data;
    NoHost host;
    std::uint64_t n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        zk::TrafficWindowLogic logic(host, data, &ring);
        logic.FormShow();
        for (std::size_t i = 0; i < 20'000; ++i) ring.Push(Typical(n++));
        state.ResumeTiming();
        for (int tick = 0; tick < 4; ++tick) logic.Timer1Timer();  // statistics once
        benchmark::DoNotOptimize(logic.RowCount());
    }
    state.SetItemsProcessed(state.iterations() * 20'000);
}

// The ring of a million records, every slot written.
void PrintMemory() {
    const long before = zkbench::ResidentKb();
    {
        zk::TraceRing ring(zk::kDefaultTraceCapacity);
        for (std::size_t n = 0; n < zk::kDefaultTraceCapacity; ++n) ring.Push(Typical(n));
        std::printf(
            "trace ring of %zu records: %.1f MB by its size, %.1f MB resident (target <= "
            "200 MB)\n",
            zk::kDefaultTraceCapacity,
            static_cast<double>(zk::TraceRing::BytesFor(zk::kDefaultTraceCapacity)) / 1e6,
            static_cast<double>(zkbench::ResidentKb() - before) * 1024 / 1e6);
    }
}

constexpr int kDefaultRounds = 7;

}  // namespace

int main(int argc, char** argv) {
    const int rounds = zkbench::TakeRounds(argc, argv, kDefaultRounds);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    zkbench::RoundKeeper keeper;
    zkbench::RunRounds(rounds,
                       {{"RecordingOneCall", RecordingOneCall},
                        {"JsonLinesExport", JsonLinesExport},
                        {"WindowTakesRecords", WindowTakesRecords}},
                       keeper);
    using zkbench::Measure;
    const double window = keeper.MedianOf("WindowTakesRecords", Measure::Rate);
    const std::optional<TraceCost> cost = InterleavedExchanges(60 * rounds);
    double onRate = 0;
    if (cost) {
        onRate = cost->OnRate;
        std::printf(
            "exchanges over UDP in alternating blocks of 250: trace off %.0f /s, on %.0f /s; on / "
            "off of %zu pairs %s (target >= 0.98)\n",
            cost->OffRate, cost->OnRate, cost->Ratios.size(),
            zkbench::RatioText(cost->Ratios, 3).c_str());
        std::printf(
            "the exchanging thread's CPU per exchange: trace off %.2f us, on %.2f us; off / on "
            "%s\n",
            cost->OffCpuUs, cost->OnCpuUs, zkbench::RatioText(cost->CpuRatios, 3).c_str());
        const double recordNs = keeper.MedianOf("RecordingOneCall", Measure::Time);
        if (recordNs > 0)
            std::printf("recording one call: %.0f ns, %.2f %% of an exchange with the trace off\n",
                        recordNs, 100.0 * recordNs * 1e-9 * cost->OffRate);
    } else {
        std::printf("exchanges over UDP: the simulator or the library failed\n");
    }
    std::printf("JSON Lines export: %.0f records/s (target >= 200000)\n",
                keeper.MedianOf("JsonLinesExport", Measure::Rate));
    if (window > 0)
        std::printf(
            "traffic window taking records: %.0f /s, at the full UDP rate %.1f %% of a "
            "core (target < 20 %%, painting not counted)\n",
            window, 100.0 * onRate / window);
    PrintMemory();
    return cost ? zkbench::ExitCode(keeper) : 1;
}

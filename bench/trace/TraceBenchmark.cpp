// What the trace costs. Ratios are taken within each round between runs
// measured side by side (BenchmarkRounds.h).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "BenchmarkRounds.h"
#include "DriverTestSupport.h"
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

// Exchanges over UDP to zkmodsim through the driver layer, the trace on or off.
void Exchanges(benchmark::State& state, bool traced) {
    zkbench::SimulatorChild simulator(zkbench::SimulatorChild::Line::Udp, zke2e::kComPort);
    if (!simulator.Ready()) {
        state.SkipWithError("simulator failed");
        return;
    }
    const zke2e::Interface& via = zke2e::AllInterfaces()[4];
    zk::SetDriverSearchFolder(zktest::DriverFolder());
    std::uint32_t handle = 0;
    if (zk::DriverOpen(via.kind, handle, zke2e::InitBlockFor(via, simulator.UdpPort(), kTimeoutMs),
                       via.host) != 0) {
        state.SkipWithError("connection failed");
        return;
    }
    if (traced)
        zk::StartTrace();
    else
        zk::StopTrace();
    zk::SlotBuffer reply{};
    for (auto _ : state) {
        zk::FrameData data;
        std::uint8_t status = 0xFF;
        zk::ModuleCommand(via.kind, handle, zke2e::kModule, zk::cmdRead, zk::regDigitalIo, data,
                          status, reply);
        if (status != 0) {
            state.SkipWithError("exchange failed");
            break;
        }
    }
    zk::StopTrace();
    zk::DriverClose(via.kind, handle);
    state.SetItemsProcessed(state.iterations());
}

void ExchangesTraceOff(benchmark::State& state) { Exchanges(state, false); }
void ExchangesTraceOn(benchmark::State& state) { Exchanges(state, true); }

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

long ResidentKb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// The ring of a million records, every slot written.
void PrintMemory() {
    const long before = ResidentKb();
    {
        zk::TraceRing ring(zk::kDefaultTraceCapacity);
        for (std::size_t n = 0; n < zk::kDefaultTraceCapacity; ++n) ring.Push(Typical(n));
        std::printf(
            "trace ring of %zu records: %.1f MB by its size, %.1f MB resident (target <= "
            "200 MB)\n",
            zk::kDefaultTraceCapacity,
            static_cast<double>(zk::TraceRing::BytesFor(zk::kDefaultTraceCapacity)) / 1e6,
            static_cast<double>(ResidentKb() - before) * 1024 / 1e6);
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
                       {{"ExchangesTraceOff", ExchangesTraceOff},
                        {"ExchangesTraceOn", ExchangesTraceOn},
                        {"JsonLinesExport", JsonLinesExport},
                        {"WindowTakesRecords", WindowTakesRecords}},
                       keeper);
    using zkbench::Measure;
    const double off = keeper.MedianOf("ExchangesTraceOff", Measure::Rate);
    const double on = keeper.MedianOf("ExchangesTraceOn", Measure::Rate);
    const double window = keeper.MedianOf("WindowTakesRecords", Measure::Rate);
    std::printf("exchanges over UDP: trace off %.0f /s, on %.0f /s; on / off %s (target >= 0.98)\n",
                off, on,
                zkbench::RatioText(
                    keeper.RoundRatios("ExchangesTraceOn", "ExchangesTraceOff", Measure::Rate), 3)
                    .c_str());
    std::printf("JSON Lines export: %.0f records/s (target >= 200000)\n",
                keeper.MedianOf("JsonLinesExport", Measure::Rate));
    if (window > 0)
        std::printf(
            "traffic window taking records: %.0f /s, at the full UDP rate %.1f %% of a "
            "core (target < 20 %%, painting not counted)\n",
            window, 100.0 * on / window);
    PrintMemory();
    return zkbench::ExitCode(keeper);
}

// A twelve-cell configuration read ("Přečíst") and write ("Zapsat") through
// the analog settings window's logic, the real ZK9010 library over UDP and
// the simulator, each beside its floor measured in the same run: the same
// number of bare ModuleCommand exchanges (12 or 24) with a 1 ms sleep after
// each. Prints the ratio of the medians (target: at most 1.1).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "InProcessSimulator.h"
#include "comm/DriverLayer.h"
#include "comm/ModuleCommand.h"
#include "protocol/CommandSet.h"
#include "ui/AnalogSettingsWindowLogic.h"
#include "ui/ConnectionWindowLogic.h"

namespace {

// Cells the floor loops exchange per pass, matching the twelve-cell configuration the window reads
// and writes.
constexpr unsigned kCells = 12;

void SleepMs(unsigned ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A window whose paint and event pass cost nothing; sleeps are real.
class QuietHost : public zk::WindowHost {
public:
    void ShowStatus(int, const std::string&) override {}
    void ProcessPendingEvents() override {}
    // The window's pauses between exchanges then cost wall time, just as the floor's SleepMs(1)
    // calls do.
    void Sleep(unsigned ms) override { SleepMs(ms); }
    void StartTimer(unsigned) override {}
    void StopTimer() override {}
    std::string DecimalSeparator() const override { return "."; }
    void CloseWindow() override {}
};

// One simulator on UDP 127.0.0.1 and the tool connected to it over ZK9010.
struct Setup {
    // Drives the connection window's logic with the LAN converter chosen and Button1Click, which
    // leaves the outcome in Data; a simulator that did not start leaves Data unconnected, so
    // Ready() is false.
    Setup() : Simulator(Options()) {
        if (!Simulator.Running()) return;
        Data.UdpPort = Simulator.Sim().UdpPort();
        zk::ConnectionWindowLogic connection(Host, &Data);
        connection.FormShow();
        connection.Input().ComboBox2Index = zk::ikLanConverter;
        connection.ComboBox2Change();
        connection.Button1Click();
    }
    ~Setup() {
        std::uint32_t handle = Data.DriverHandle;
        // Only a usable connection is closed; a failed setup has no handle to release.
        if (zk::ConnectionUsable(Data)) zk::DriverClose(Data.InterfaceType, handle);
    }
    // Cards off and the ComPorts and UdpHost6 lists emptied, so the simulator serves the UDP port
    // Setup reads.
    static zksim::SimulatorOptions Options() {
        zksim::SimulatorOptions options;
        options.Cards = false;
        options.ComPorts.clear();
        options.UdpHost6.clear();
        return options;
    }
    bool Ready() const { return zk::ConnectionUsable(Data); }

    zktest::InProcessSimulator Simulator;
    QuietHost Host;
    zk::TData Data;
};

// A function-local static: the simulator starts and the connection opens once, in the first
// benchmark to run, and all four benchmarks share them.
Setup& TheSetup() {
    static Setup setup;
    return setup;
}

// One exchange with register argument 0; a non-zero status aborts the process, so no floor time is
// ever taken from a failed exchange.
void BareExchange(Setup& s, std::uint8_t command, zk::FrameData request) {
    std::uint8_t status = 0;
    zk::SlotBuffer reply{};
    zk::ModuleCommand(s.Data.InterfaceType, s.Data.DriverHandle, s.Data.ModuleAddress, command, 0,
                      request, status, reply);
    if (status != 0) std::abort();
}

void WindowRead(benchmark::State& state) {
    Setup& s = TheSetup();
    // Skipping marks the run as errored, which MedianReporter turns into a non-zero exit code.
    if (!s.Ready()) return state.SkipWithError("no connection to the simulator");
    zk::AnalogSettingsWindowLogic window(s.Host, &s.Data);
    // FormShow runs outside the loop, so only Button2Click's read is timed.
    window.FormShow();
    for (auto _ : state) {
        window.Button2Click();
        if (window.StatusText() != " Konfigurace přečtena.")
            return state.SkipWithError(window.StatusText().c_str());
    }
}

void FloorRead(benchmark::State& state) {
    Setup& s = TheSetup();
    if (!s.Ready()) return state.SkipWithError("no connection to the simulator");
    for (auto _ : state) {
        for (std::uint16_t cell = 0; cell < kCells; ++cell) {
            // Read floor: one cmdReadConfig per cell with a 1 ms sleep after each, 12 exchanges
            // per iteration.
            BareExchange(s, zk::cmdReadConfig, zk::ReadConfigData(cell));
            SleepMs(1);
        }
    }
}

void WindowWrite(benchmark::State& state) {
    Setup& s = TheSetup();
    if (!s.Ready()) return state.SkipWithError("no connection to the simulator");
    zk::AnalogSettingsWindowLogic window(s.Host, &s.Data);
    window.FormShow();
    for (auto _ : state) {
        window.Button1Click();
        if (window.StatusText() != " Konfigurace zapsána.")
            return state.SkipWithError(window.StatusText().c_str());
    }
}

void FloorWrite(benchmark::State& state) {
    Setup& s = TheSetup();
    if (!s.Ready()) return state.SkipWithError("no connection to the simulator");
    for (auto _ : state) {
        for (std::uint16_t cell = 0; cell < kCells; ++cell) {
            // Write floor: a write and a read-back per cell, each followed by 1 ms, 24 exchanges
            // per iteration.
            BareExchange(s, zk::cmdWriteConfig, zk::WriteConfigData(cell, 6));
            SleepMs(1);
            BareExchange(s, zk::cmdReadConfig, zk::ReadConfigData(cell));
            SleepMs(1);
        }
    }
}

// Real time, because the sleeps and the simulator's replies are waits that CPU time would not
// count.
BENCHMARK(FloorRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(WindowRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FloorWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(WindowWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps the median (or, without repetitions, the only) time of each run.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> Medians;
    bool Failed = false;

    // With repetitions, the median aggregate overwrites what an iteration run stored; without
    // them, the first iteration run of each name is kept. Any error sets Failed, and the base
    // class still prints the console report.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) Failed = true;
            const std::string name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                Medians[name] = run.GetAdjustedRealTime();
            else if (run.run_type == Run::RT_Iteration && Medians.count(name) == 0)
                Medians[name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A name that never ran reads as 0 through operator[], so a missing floor prints a ratio of 0
    // instead of dividing by zero.
    const auto ratio = [&](const char* window, const char* floor) {
        const double w = reporter.Medians[window];
        const double f = reporter.Medians[floor];
        std::printf("%-12s %8.3f ms  floor %8.3f ms  ratio %.3f (target <= 1.10)\n", window, w, f,
                    f > 0 ? w / f : 0.0);
    };
    ratio("WindowRead", "FloorRead");
    ratio("WindowWrite", "FloorWrite");
    benchmark::Shutdown();
    // Only an errored run fails the exit code; a ratio above 1.10 is printed but does not change
    // it.
    return reporter.Failed ? 1 : 0;
}

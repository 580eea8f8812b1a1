#pragma once

// The module simulator as a library: plays one or more ZK-4410/4411/4412
// modules on every bus (pseudo-terminals, UDP over IPv4 and IPv6, the virtual
// card endpoints), so the tool and the tests run without hardware.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "protocol/ModuleModel.h"

namespace zksim {

using Model = zk::ModuleModel;

enum class SignalShape { Constant, Ramp, Sine, Square };

// What is applied to an analog input, in its range's unit (V or mA). Ramp,
// sine and square swing `amplitude` either side of `level` once every
// `PeriodSeconds`, counted from when the signal was put on: the ramp rises
// from level - amplitude to level + amplitude and starts again, the square
// holds level + amplitude for the first half. Every reading adds noise drawn
// evenly within +/- `noise`.
struct AnalogSignal {
    SignalShape Shape = SignalShape::Constant;
    double Level = 0.0;
    double Amplitude = 0.0;
    double PeriodSeconds = 10.0;
    double Noise = 0.0;

    friend bool operator==(const AnalogSignal&, const AnalogSignal&) = default;
};

// An analog input's own error, which its calibration corrects: without the
// correction it reads applied x ReferenceScale x gain + offset counts (the
// counts of the uncalibrated register: mV, 0.1 mV in the 1 V-200 mV ranges,
// uA).
struct InputSkew {
    double Gain = 1.0;
    double Offset = 0.0;

    friend bool operator==(const InputSkew&, const InputSkew&) = default;
};

inline constexpr unsigned kSimulatedAnalogInputs = 12;

struct ModuleSpec {
    std::uint8_t Address = 1;
    zksim::Model Model = zksim::Model::ZK4411;
    std::string Version = "1.03";  // four characters of identification part 2
    std::uint8_t BaudCode = 4;     // 9600 Bd
    // Up to 12 each; missing inputs get a default signal (a constant inside
    // the factory range) and a default skew (a small gain and offset error).
    std::vector<AnalogSignal> Analog;
    std::vector<InputSkew> Skew;
    std::optional<std::uint32_t> DigitalInputs;  // fixed pattern; unset = loop back the outputs
};

// What goes wrong, and when. Probabilities are per exchange, drawn from a
// generator seeded with `seed`; schedules count exchanges from 1.
enum class Fault {
    NoReply,
    DelayedReply,  // replies after `DelayMs`
    BadCrc,
    TruncatedFrame,
    Garbage,
    WrongAddress,       // reply claims another module address
    LateDuplicate,      // the previous reply again, before the real one
    SecondReply,        // the reply, then the same frame again at once (two modules, one address)
    RefuseConfigWrite,  // a config write is acknowledged but not stored
    ModbusException,    // Modbus only; other buses treat it as NoReply
};

struct FaultRule {
    zksim::Fault Fault = zksim::Fault::NoReply;
    double Probability = 0.0;      // 0..1
    std::uint64_t AtExchange = 0;  // the k-th exchange (0 = unused)
    std::uint64_t EveryNth = 0;    // every n-th exchange (0 = unused)
};

struct FaultPlan {
    std::uint64_t Seed = 1;
    unsigned DelayMs = 3000;
    std::vector<FaultRule> Rules;
    // Above delayMs: each delay is drawn between delayMs and this, evenly on a
    // logarithmic scale (as many within the first doubling as within any other).
    unsigned DelayUpToMs = 0;
};

// A pseudo-terminal that keeps a real line's timing. Every byte a client
// writes to a pseudo-terminal arrives at once; a paced line takes each
// character at the line's speed instead: 1 start bit, 8 data bits, the
// parity bit and the stop bits the client set, per character, both ways. A
// request is complete when its last character is in (Modbus RTU: and the
// 3.5 characters of silence after it), the reply leaves `turnaround` later
// and goes out character by character. A Modbus request that begins sooner
// than 3.5 characters after the line's last traffic is not understood.
inline constexpr unsigned kDefaultTurnaroundCharacters = 3;
struct PacedLine {
    unsigned ComPort = 1;  // one of SimulatorOptions::comPorts
    // Unset: kDefaultTurnaroundCharacters character times at the line's speed.
    std::optional<std::chrono::nanoseconds> Turnaround;
    // A pseudo-terminal drops the parity setting; this says whether the
    // characters carry a parity bit (the libraries' default, even parity).
    bool ParityBit = true;
};

struct SimulatorOptions {
    std::vector<ModuleSpec> Modules{ModuleSpec{}};  // default: one ZK-4411 at address 1
    std::vector<unsigned> ComPorts{1};              // pty published as com<n>; both protocols
    std::vector<PacedLine> PacedLines;              // of comPorts; none: bytes arrive at once
    bool Udp = true;
    std::string UdpHost4 = "127.0.0.1";
    std::string UdpHost6 = "::1";  // empty = no IPv6
    std::uint16_t UdpPort = 5000;  // 0 = any free port (see UdpPort())
    bool Cards = true;             // the virtual card endpoints
    std::vector<unsigned> IsaBases{0x300};
    std::string StateFile;  // empty = nothing kept
    // The control socket (control.sock in the runtime folder): the inputs'
    // signals and skews set while running, one text command a line.
    bool Control = true;
    // Told at once, on the serving thread, when a save of the state file
    // fails (not again for the same reason until a save succeeds).
    std::function<void(const std::string& reason)> SaveFailed;
    FaultPlan Faults;
};

class Simulator {
public:
    virtual ~Simulator() = default;

    // Starts serving on a background thread. Null and a reason on failure,
    // also when the state file exists but is no state file (it is then left
    // as it is) or its folder does not exist.
    static std::unique_ptr<Simulator> Start(const SimulatorOptions& options, std::string& error);

    virtual void Stop() = 0;
    virtual std::uint16_t UdpPort() const = 0;
    // Where each endpoint listens, one line each, for printing.
    virtual std::vector<std::string> Endpoints() const = 0;
    // Replaces the fault plan while running (tests).
    virtual void SetFaults(const FaultPlan& plan) = 0;
    // Number of exchanges answered or refused so far, all buses.
    virtual std::uint64_t ExchangeCount() const = 0;
    // A module's configuration cell, for test assertions.
    virtual std::optional<std::uint8_t> ConfigByte(std::uint8_t module,
                                                   std::uint16_t address) const = 0;
    // Puts another signal on a module's analog input while running (a
    // calibrator connected, the input shorted); its period starts now. False
    // when there is no such module or input. `module` is the address the
    // module answers at, else the one it was declared with.
    virtual bool SetAnalogSignal(std::uint8_t module, unsigned input,
                                 const AnalogSignal& signal) = 0;
    // Gives a module's analog input another error of its own.
    virtual bool SetInputSkew(std::uint8_t module, unsigned input, const InputSkew& skew) = 0;
    // A module's output register (the logical states last written, bit n =
    // DOUTn), for test assertions.
    virtual std::optional<std::uint32_t> DigitalOutputs(std::uint8_t module) const = 0;
    // What the start or the state file had to say (an unusable state file,
    // address clashes, a failed save), one line each.
    virtual std::vector<std::string> Warnings() const { return {}; }
};

}  // namespace zksim

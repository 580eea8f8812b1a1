#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "comm/ModuleLink.h"

namespace zk {

// The time a wait for a stable reading runs on: the program's clock and
// sleep, a test's clock that moves only when slept on.
class WaitClock {
public:
    virtual ~WaitClock() = default;
    virtual std::uint64_t NowMs() = 0;
    virtual void SleepMs(unsigned milliseconds) = 0;
    // Asked between readings (a window lets its events through here): false
    // ends the wait.
    virtual bool KeepGoing() { return true; }
};

// The steady clock and a real sleep.
class SteadyWaitClock : public WaitClock {
public:
    std::uint64_t NowMs() override;
    void SleepMs(unsigned milliseconds) override;
};

struct StabilityWindow {
    unsigned Readings = 5;  // in a row, at least 1
    double Band = 0.0;      // largest spread among them, in the readings' unit
    unsigned IntervalMs = 200;
    unsigned TimeoutMs = 10000;
};

enum class StabilityOutcome { Stable, Unstable, ExchangeFailed, Stopped };

struct StabilityResult {
    StabilityOutcome Outcome = StabilityOutcome::Stable;
    // Of the last `Readings` readings (fewer when the wait ended sooner).
    double Mean = 0.0;
    double Min = 0.0;
    double Max = 0.0;
    unsigned Count = 0;
    unsigned Taken = 0;   // readings taken in all
    ModuleReply Failure;  // after ExchangeFailed
};

// One reading; a failed exchange ends the wait.
using ReadingSource = std::function<ModuleReply(double& value)>;

// Reads until `Readings` readings in a row lie within `Band`, `IntervalMs`
// apart; when `TimeoutMs` has passed since the first reading without that,
// the input is unstable.
StabilityResult WaitForStableReading(const ReadingSource& read, const StabilityWindow& window,
                                     WaitClock& clock);

}  // namespace zk

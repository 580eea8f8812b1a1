/*
 * Polls a reading source until the last N readings lie within a band, a timeout passes, an
 * exchange fails, or the clock asks it to stop. A deque holds at most N recent readings, and
 * whatever it holds at the end is summarised into the result. The clock is passed in, so the same
 * loop runs on real time or on a test's clock.
 */
#include "service/StabilityWait.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <numeric>
#include <thread>

namespace zk {

std::uint64_t SteadyWaitClock::NowMs() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

void SteadyWaitClock::SleepMs(unsigned milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

StabilityResult WaitForStableReading(const ReadingSource& read, const StabilityWindow& window,
                                     WaitClock& clock) {
    // A Readings of 0 is treated as 1, so a single reading is enough to be stable.
    const unsigned wanted = std::max(1u, window.Readings);
    StabilityResult result;
    std::deque<double> recent;
    // Min, Max and Mean stay 0 when the window is empty, for example when the very first exchange
    // fails.
    const auto summarise = [&](StabilityOutcome outcome) {
        result.Outcome = outcome;
        result.Count = static_cast<unsigned>(recent.size());
        if (!recent.empty()) {
            const auto [low, high] = std::minmax_element(recent.begin(), recent.end());
            result.Min = *low;
            result.Max = *high;
            result.Mean =
                std::accumulate(recent.begin(), recent.end(), 0.0) / double(recent.size());
        }
        return result;
    };

    // The timeout is measured from just before the first reading.
    const std::uint64_t start = clock.NowMs();
    for (;;) {
        double value = 0.0;
        const ModuleReply reply = read(value);
        if (!reply.Ok()) {
            result.Failure = reply;
            return summarise(StabilityOutcome::ExchangeFailed);
        }
        ++result.Taken;
        recent.push_back(value);
        // Drops the oldest reading, so the window slides by one reading each pass.
        if (recent.size() > wanted) recent.pop_front();
        if (recent.size() == wanted) {
            const auto [low, high] = std::minmax_element(recent.begin(), recent.end());
            // A spread of exactly the band counts as within it, whatever the
            // doubles' last bits.
            const double slack = 1e-9 * std::max({1.0, std::fabs(*low), std::fabs(*high)});
            if (*high - *low <= window.Band + slack) return summarise(StabilityOutcome::Stable);
        }
        // Checked after the stability test, so a reading that completes a stable window wins even
        // when the time is up.
        if (clock.NowMs() - start >= window.TimeoutMs) return summarise(StabilityOutcome::Unstable);
        clock.SleepMs(window.IntervalMs);
        // KeepGoing is asked only after sleeping, so at least one reading is always taken.
        if (!clock.KeepGoing()) return summarise(StabilityOutcome::Stopped);
    }
}

}  // namespace zk

/*
 * Keeps each counter as a base value, the time that base was set and a run flag, and works out the
 * current value from elapsed time on every read. SetRunBits folds the elapsed counts into the base
 * before a counter starts or stops. Preset and Clear restart the reckoning from the given time and
 * leave the run flag as it is.
 */
#include "Counters.h"

#include <cmath>

namespace zksim {

std::uint32_t Counters::Value(unsigned counter, SimClock::time_point now) const {
    if (counter >= counters_.size()) return 0;
    const Counter& c = counters_[counter];
    // A stopped counter, or a `now` at or before Since, reads its base unchanged, so an earlier
    // time never gives a negative advance.
    if (!c.Running || now <= c.Since) return c.Base;
    const double elapsed = std::chrono::duration<double>(now - c.Since).count();
    // Example: CNT0 running for 2.35 s gives floor(23.5) = 23 counts. The fmod keeps the advance
    // below 2^32, and the uint32 cast wraps the sum like the register does.
    const double counts = std::floor(elapsed * kCountsPerSecond[counter]);
    const auto advance = static_cast<std::uint64_t>(std::fmod(counts, 4294967296.0));
    return static_cast<std::uint32_t>(c.Base + advance);
}

void Counters::Preset(unsigned counter, std::uint32_t value, SimClock::time_point now) {
    if (counter >= counters_.size()) return;
    counters_[counter].Base = value;
    counters_[counter].Since = now;
}

void Counters::SetRunBits(std::uint8_t bits, SimClock::time_point now) {
    for (unsigned n = 0; n < counters_.size(); ++n) {
        const bool run = ((bits >> n) & 1) != 0;
        if (run == counters_[n].Running) continue;
        // Folding the count so far into Base before flipping Running keeps the value continuous: a
        // stopping counter freezes at what it showed, and a starting one counts on from there.
        counters_[n].Base = Value(n, now);
        counters_[n].Since = now;
        counters_[n].Running = run;
    }
}

std::uint8_t Counters::RunBits() const {
    return static_cast<std::uint8_t>((counters_[0].Running ? 1 : 0) |
                                     (counters_[1].Running ? 2 : 0));
}

void Counters::Clear(std::uint8_t bits, SimClock::time_point now) {
    for (unsigned n = 0; n < counters_.size(); ++n)
        if (((bits >> n) & 1) != 0) Preset(n, 0, now);
}

}  // namespace zksim

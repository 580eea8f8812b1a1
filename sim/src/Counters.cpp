#include "Counters.h"

#include <cmath>

namespace zksim {

std::uint32_t Counters::Value(unsigned counter, SimClock::time_point now) const {
    if (counter >= counters_.size()) return 0;
    const Counter& c = counters_[counter];
    if (!c.running || now <= c.since) return c.base;
    const double elapsed = std::chrono::duration<double>(now - c.since).count();
    const double counts = std::floor(elapsed * kCountsPerSecond[counter]);
    const auto advance = static_cast<std::uint64_t>(std::fmod(counts, 4294967296.0));
    return static_cast<std::uint32_t>(c.base + advance);
}

void Counters::Preset(unsigned counter, std::uint32_t value, SimClock::time_point now) {
    if (counter >= counters_.size()) return;
    counters_[counter].base = value;
    counters_[counter].since = now;
}

void Counters::SetRunBits(std::uint8_t bits, SimClock::time_point now) {
    for (unsigned n = 0; n < counters_.size(); ++n) {
        const bool run = ((bits >> n) & 1) != 0;
        if (run == counters_[n].running) continue;
        counters_[n].base = Value(n, now);
        counters_[n].since = now;
        counters_[n].running = run;
    }
}

std::uint8_t Counters::RunBits() const {
    return static_cast<std::uint8_t>((counters_[0].running ? 1 : 0) |
                                     (counters_[1].running ? 2 : 0));
}

void Counters::Clear(std::uint8_t bits, SimClock::time_point now) {
    for (unsigned n = 0; n < counters_.size(); ++n)
        if (((bits >> n) & 1) != 0) Preset(n, 0, now);
}

}  // namespace zksim

/*
 * Picks each exchange's fault from the plan's rules using two exchange counters and a splitmix64
 * generator seeded with the plan's seed. The same plan and the same sequence of requests therefore
 * give the same faults. NextDelayMs draws from the same generator, so each delay advances the
 * sequence the rules draw from.
 */
#include "FaultDecider.h"

#include <cmath>
#include <utility>

namespace zksim {

FaultDecider::FaultDecider(FaultPlan plan) : plan_(std::move(plan)), rngState_(plan_.Seed) {}

double FaultDecider::NextUniform() {
    // splitmix64: the same sequence for a seed on every platform.
    std::uint64_t z = (rngState_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    // The top 53 bits scaled by 2^-53 spread evenly over [0, 1).
    return static_cast<double>(z >> 11) * 0x1.0p-53;
}

std::optional<Fault> FaultDecider::Decide(bool configWrite) {
    ++exchanges_;
    if (configWrite) ++configWrites_;
    std::optional<Fault> chosen;
    for (const FaultRule& rule : plan_.Rules) {
        const bool countsWrites = rule.Fault == Fault::RefuseConfigWrite;
        if (countsWrites && !configWrite) continue;
        // Example: an every-3rd RefuseConfigWrite rule strikes the 3rd and 6th configuration
        // writes, however many other exchanges come between them.
        const std::uint64_t n = countsWrites ? configWrites_ : exchanges_;
        bool match = (rule.AtExchange != 0 && n == rule.AtExchange) ||
                     (rule.EveryNth != 0 && n % rule.EveryNth == 0);
        // Draw even after a match so that one rule's schedule does not shift
        // another rule's random sequence.
        if (rule.Probability > 0.0 && NextUniform() < rule.Probability) match = true;
        // Later rules are still evaluated so that they take their draws, but only the first match
        // is kept.
        if (match && !chosen) chosen = rule.Fault;
    }
    return chosen;
}

unsigned FaultDecider::NextDelayMs() {
    // The delay is fixed when no bound above DelayMs is set or DelayMs is zero.
    if (plan_.DelayUpToMs <= plan_.DelayMs || plan_.DelayMs == 0) return plan_.DelayMs;
    const double ratio = static_cast<double>(plan_.DelayUpToMs) / plan_.DelayMs;
    // Log-uniform between the bounds: DelayMs 10, DelayUpToMs 1000 and a draw of 0.5 give 10 *
    // 100^0.5 = 100 ms.
    return static_cast<unsigned>(std::lround(plan_.DelayMs * std::pow(ratio, NextUniform())));
}

}  // namespace zksim

#pragma once

#include <cstdint>
#include <optional>

#include "zksim/Simulator.h"

namespace zksim {

// Decides, exchange by exchange, which fault of the plan strikes. Rules are
// tried in order; the first that matches wins. A rule matches at its k-th
// exchange, at every n-th, or with its probability (one draw per rule and
// exchange from a generator seeded with the plan's seed). Exchanges count from
// 1 since the plan was set; RefuseConfigWrite rules count and match
// configuration writes only.
class FaultDecider {
public:
    explicit FaultDecider(FaultPlan plan = {});

    std::optional<Fault> Decide(bool configWrite);
    // How late the next delayed reply comes (see FaultPlan).
    unsigned NextDelayMs();
    const FaultPlan& Plan() const { return plan_; }

private:
    double NextUniform();  // [0, 1)

    FaultPlan plan_;
    std::uint64_t exchanges_ = 0;
    std::uint64_t configWrites_ = 0;
    std::uint64_t rngState_;
};

}  // namespace zksim

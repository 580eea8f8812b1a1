#pragma once

#include <array>
#include <chrono>
#include <cstdint>

namespace zksim {

using SimClock = std::chrono::steady_clock;

// CNT0 and CNT1. A running counter advances with elapsed time (CNT0 10 counts
// per second, CNT1 1 per second), so nothing needs to tick; values wrap at 2^32.
class Counters {
public:
    static constexpr std::array<double, 2> kCountsPerSecond{10.0, 1.0};

    std::uint32_t Value(unsigned counter, SimClock::time_point now) const;
    void Preset(unsigned counter, std::uint32_t value, SimClock::time_point now);
    // Bit n = 1: CNTn runs.
    void SetRunBits(std::uint8_t bits, SimClock::time_point now);
    std::uint8_t RunBits() const;
    // Bit n = 1: CNTn is cleared; 0 bits leave the counter alone.
    void Clear(std::uint8_t bits, SimClock::time_point now);

private:
    struct Counter {
        std::uint32_t Base = 0;
        SimClock::time_point Since{};
        bool Running = false;
    };
    std::array<Counter, 2> counters_{};
};

}  // namespace zksim

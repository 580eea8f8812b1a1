#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zk {

// One channel's part of a sample: the value, or the status code of the
// exchange that failed. A failed cell has no value at all.
struct SampleCell {
    double Value = 0;           // in the channel's unit; only when Status is 0
    std::uint8_t Status = 0;    // 0: the value is good
    std::uint8_t Decimals = 0;  // places the module reported (analog inputs)

    bool Ok() const { return Status == 0; }
};

// One sample of every chosen channel, in the order of the trend's channels.
// Its time stamps are taken when its first exchange is sent.
struct SampleRow {
    std::int64_t MonotonicNs = 0;  // steady clock
    std::int64_t UtcNs = 0;        // wall clock, since 1970-01-01 UTC
    std::vector<SampleCell> Cells;
    // The library's text of each failure code in this row.
    std::map<std::uint8_t, std::string> FailureTexts;
};

}  // namespace zk

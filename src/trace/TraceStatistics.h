#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "comm/TraceRecord.h"

namespace zk {

// Round-trip times of a set of exchanges, in µs.
struct RoundTripSummary {
    std::uint64_t Min = 0;
    std::uint64_t P50 = 0;
    std::uint64_t P95 = 0;
    std::uint64_t P99 = 0;
    std::uint64_t Max = 0;
};

// The p-th percentile (0 < p <= 100) by nearest rank: the smallest value with
// at least p % of the values at or below it. `values` is reordered; 0 for none.
std::uint64_t Percentile(std::vector<std::uint64_t>& values, double p);
RoundTripSummary Summarize(std::vector<std::uint64_t> values);

struct ExchangeKey {
    std::uint8_t Address = 0;
    std::uint8_t Command = 0;
    friend auto operator<=>(const ExchangeKey&, const ExchangeKey&) = default;
};

// The exchanges with one address and command.
struct ExchangeStatistics {
    std::uint64_t Count = 0;
    std::map<std::uint32_t, std::uint64_t> FailuresByCode;
    RoundTripSummary RoundTrip;

    std::uint64_t Failures() const;
};

using StatisticsTable = std::map<ExchangeKey, ExchangeStatistics>;

// Gathers exchanges (other operations are passed over) and summarises them
// by address and command: over all of them, and over those received in the
// `windowUs` before the newest one received (or before `nowUs` if given).
class TraceStatistics {
public:
    void Add(const TraceRecord& record);
    void Clear();

    StatisticsTable Session() const;
    StatisticsTable Recent(std::uint64_t nowUs, std::uint64_t windowUs) const;
    // The newest receive time seen.
    std::uint64_t LatestUs() const { return latestUs_; }
    std::uint64_t Exchanges() const { return exchanges_; }

    // Round-trip times of every exchange, for a histogram.
    std::vector<std::uint64_t> RoundTrips() const;

private:
    struct Sample {
        std::uint64_t ReceiveUs;
        std::uint64_t RoundTripUs;
        std::uint32_t Status;
    };
    std::map<ExchangeKey, std::vector<Sample>> samples_;
    std::uint64_t latestUs_ = 0;
    std::uint64_t exchanges_ = 0;
};

// Counts of values in `bins` equal bins from 0 to the largest value.
struct Histogram {
    std::uint64_t BinWidth = 1;
    std::vector<std::uint64_t> Counts;
};
Histogram MakeHistogram(const std::vector<std::uint64_t>& values, std::size_t bins);

}  // namespace zk

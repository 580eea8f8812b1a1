/*
 * Collects exchange records into per-address-and-command sample lists and summarises them, over
 * the whole session or over a time window, as counts, failure codes and round-trip percentiles.
 * Percentile uses nearest rank, and MakeHistogram builds equal-width bins up to the largest value.
 */
#include "trace/TraceStatistics.h"

#include <algorithm>
#include <cmath>

namespace zk {

std::uint64_t Percentile(std::vector<std::uint64_t>& values, double p) {
    if (values.empty()) return 0;
    // Nearest rank: with 10 values, p = 95 gives rank ceil(9.5) = 10, which is index 9, and p = 50
    // gives rank 5, which is index 4. A rank below 1 is raised to 1.
    const double rank = std::ceil(p / 100.0 * static_cast<double>(values.size()));
    const std::size_t index =
        std::min(values.size() - 1, static_cast<std::size_t>(std::max(rank, 1.0)) - 1);
    // nth_element puts only the chosen value in place, which is why `values` is reordered.
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(index),
                     values.end());
    return values[index];
}

// Takes the vector by value, because each Percentile call reorders it.
RoundTripSummary Summarize(std::vector<std::uint64_t> values) {
    RoundTripSummary s;
    if (values.empty()) return s;
    const auto [min, max] = std::minmax_element(values.begin(), values.end());
    s.Min = *min;
    s.Max = *max;
    s.P50 = Percentile(values, 50);
    s.P95 = Percentile(values, 95);
    s.P99 = Percentile(values, 99);
    return s;
}

std::uint64_t ExchangeStatistics::Failures() const {
    std::uint64_t n = 0;
    for (const auto& [code, count] : FailuresByCode) n += count;
    return n;
}

void TraceStatistics::Add(const TraceRecord& r) {
    if (r.Operation != TraceOperation::Exchange) return;
    // Samples are grouped by address and command; the session's latest receive time moves forward
    // only.
    samples_[{r.Address, r.Command}].push_back({r.ReceiveUs, r.RoundTripUs(), r.Status});
    latestUs_ = std::max(latestUs_, r.ReceiveUs);
    ++exchanges_;
}

// Resets every field by assigning a fresh object.
void TraceStatistics::Clear() { *this = TraceStatistics{}; }

// A window spanning all of uint64_t sets the start to 0, so every sample up to the newest receive
// time counts.
StatisticsTable TraceStatistics::Session() const { return Recent(latestUs_, ~std::uint64_t{0}); }

StatisticsTable TraceStatistics::Recent(std::uint64_t nowUs, std::uint64_t windowUs) const {
    // A window at least as long as nowUs starts at 0 instead of wrapping below zero. With now =
    // 5,000,000 and a window of 1,000,000, samples received from 4,000,000 to 5,000,000 count,
    // both ends included.
    const std::uint64_t from = windowUs >= nowUs ? 0 : nowUs - windowUs;
    StatisticsTable table;
    std::vector<std::uint64_t> times;
    for (const auto& [key, samples] : samples_) {
        ExchangeStatistics stats;
        times.clear();
        // Samples come in order of recording, close to order of receipt: scan
        // from the newest back.
        for (auto it = samples.rbegin(); it != samples.rend(); ++it) {
            // continue rather than break, because the order is only close to receipt order and an
            // older sample may still sit among newer ones.
            if (it->ReceiveUs < from) continue;
            if (it->ReceiveUs > nowUs) continue;
            ++stats.Count;
            // A status of 0 is a success; every other status is counted under its own code.
            if (it->Status != 0) ++stats.FailuresByCode[it->Status];
            times.push_back(it->RoundTripUs);
        }
        // A key with no samples in the window is left out of the table.
        if (stats.Count == 0) continue;
        stats.RoundTrip = Summarize(times);
        table.emplace(key, std::move(stats));
    }
    return table;
}

std::vector<std::uint64_t> TraceStatistics::RoundTrips() const {
    std::vector<std::uint64_t> all;
    all.reserve(exchanges_);
    for (const auto& [key, samples] : samples_)
        for (const Sample& s : samples) all.push_back(s.RoundTripUs);
    return all;
}

Histogram MakeHistogram(const std::vector<std::uint64_t>& values, std::size_t bins) {
    Histogram h;
    // A bin count of 0 is taken as 1.
    h.Counts.assign(std::max<std::size_t>(bins, 1), 0);
    if (values.empty()) return h;
    const std::uint64_t max = *std::max_element(values.begin(), values.end());
    // The width is max / bins + 1, so the largest value always falls in the last bin or before it.
    // For example, max 1000 with 10 bins gives width 101, and 1000 / 101 = 9. When every value is
    // 0, the width is 1 and all values fall in bin 0.
    h.BinWidth = std::max<std::uint64_t>(1, max / h.Counts.size() + 1);
    for (const std::uint64_t v : values) ++h.Counts[v / h.BinWidth];
    return h;
}

}  // namespace zk

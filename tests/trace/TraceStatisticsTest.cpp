/*
 * Checks the trace statistics helpers against answers worked out independently. Percentiles and
 * round-trip summaries are compared with a sort-based nearest-rank reference over several series,
 * including reversed, tied and long-tailed ones. Per address-and-command counts and failure codes
 * are checked over the whole session and over a trailing time window. A histogram must place every
 * value in some bin. Exchange records are built from a receive time and a round trip, so their
 * send time is derived.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "trace/TraceStatistics.h"

namespace {

using zk::TraceRecord;

// Nearest rank on a sorted copy: the value at position ceil(p/100 * n), from 1.
std::uint64_t Reference(std::vector<std::uint64_t> values, double p) {
    // The vector is sorted as a by-value copy, so the caller's series stays as given and can be
    // reused for every percentile.
    std::sort(values.begin(), values.end());
    // For example, p=95 over 37 values gives ceil(35.15)=36, which selects the 36th smallest
    // value.
    const auto rank =
        static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(values.size())));
    // The rank is raised to at least 1, so a one-value series at p=50 (ceil(0.5)=1) indexes
    // element 0.
    return values[std::max<std::size_t>(rank, 1) - 1];
}

struct Series {
    const char* Name;
    std::vector<std::uint64_t> Values;
};

// The fixed seed gives the same series on every run. Values lie in [0, spread), so spread 20 over
// 10,001 draws forces many duplicates.
std::vector<std::uint64_t> Shuffled(std::size_t n, std::uint64_t seed, std::uint64_t spread) {
    std::mt19937_64 random(seed);
    std::vector<std::uint64_t> v(n);
    for (auto& x : v) x = random() % spread;
    return v;
}

TEST(Percentiles, AgreeWithASortedReference) {
    std::vector<std::uint64_t> ramp(1000);
    // The ramp holds 999 down to 0, so the percentile code cannot rely on sorted input.
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = 999 - i;
    std::vector<std::uint64_t> tail(100, 500);
    // Ninety-nine values of 500 and one of 90,000: nearest rank gives 500 at p50, p95 and p99
    // (ceil(99) selects the 99th value), and 90,000 only at p100.
    tail.back() = 90'000;  // one slow exchange in a hundred
    const std::vector<Series> table = {
        {"one value", {42}},
        {"two values", {7, 3}},
        {"all equal", std::vector<std::uint64_t>(37, 1200)},
        {"descending ramp", ramp},
        {"one slow in a hundred", tail},
        {"random, many duplicates", Shuffled(10'001, 1, 20)},
        {"random, wide", Shuffled(4'097, 2, 1'000'000)},
    };
    for (const Series& s : table) {
        for (const double p : {50.0, 95.0, 99.0, 100.0}) {
            // Percentile gets its own copy each time, so whatever it does to its argument cannot
            // affect later percentiles or the reference.
            std::vector<std::uint64_t> values = s.Values;
            EXPECT_EQ(zk::Percentile(values, p), Reference(s.Values, p)) << s.Name << " p" << p;
        }
        const zk::RoundTripSummary summary = zk::Summarize(s.Values);
        EXPECT_EQ(summary.Min, *std::min_element(s.Values.begin(), s.Values.end())) << s.Name;
        EXPECT_EQ(summary.Max, *std::max_element(s.Values.begin(), s.Values.end())) << s.Name;
        EXPECT_EQ(summary.P50, Reference(s.Values, 50)) << s.Name;
        EXPECT_EQ(summary.P95, Reference(s.Values, 95)) << s.Name;
        EXPECT_EQ(summary.P99, Reference(s.Values, 99)) << s.Name;
    }
}

TraceRecord Exchange(std::uint8_t address, std::uint8_t command, std::uint64_t receiveUs,
                     std::uint64_t rttUs, std::uint32_t status = 0) {
    TraceRecord r;
    r.Address = address;
    r.Command = command;
    // The send time is derived, e.g. receive 10,000,000 with rtt 900 gives send 9,999,100. rttUs
    // must not exceed receiveUs, because the unsigned subtraction would wrap.
    r.SendUs = receiveUs - rttUs;
    r.ReceiveUs = receiveUs;
    r.Status = status;
    return r;
}

TEST(TraceStatistics, CountsByAddressAndCommandWithFailuresByCodeOverTheSessionAndTheLastMinute) {
    constexpr std::uint64_t kMinute = 60'000'000;
    zk::TraceStatistics stats;
    TraceRecord open;
    // This is an Open operation with a long span. The session table still holds only three keys,
    // so it is not counted as an exchange.
    open.Operation = zk::TraceOperation::Open;
    open.SendUs = 1;
    open.ReceiveUs = 100'000'000;
    stats.Add(open);  // not an exchange
    stats.Add(Exchange(1, 0, 10'000'000, 900));
    stats.Add(Exchange(1, 0, 20'000'000, 1100, 4));
    stats.Add(Exchange(1, 0, 90'000'000, 1000));
    stats.Add(Exchange(1, 0, 95'000'000, 500'000, 4));
    stats.Add(Exchange(1, 200, 96'000'000, 700, 9));
    stats.Add(Exchange(2, 0, 97'000'000, 800));

    const zk::StatisticsTable session = stats.Session();
    ASSERT_EQ(session.size(), 3u);
    // Key {1,0} has four round trips: 900, 1100, 1000 and 500,000. Sorted, the nearest-rank p50 is
    // the 2nd value, 1000. Two of the four carry status 4.
    const zk::ExchangeStatistics& read1 = session.at({1, 0});
    EXPECT_EQ(read1.Count, 4u);
    EXPECT_EQ(read1.Failures(), 2u);
    EXPECT_EQ(read1.FailuresByCode, (std::map<std::uint32_t, std::uint64_t>{{4, 2}}));
    EXPECT_EQ(read1.RoundTrip.Min, 900u);
    EXPECT_EQ(read1.RoundTrip.P50, 1000u);
    EXPECT_EQ(read1.RoundTrip.Max, 500'000u);
    EXPECT_EQ(session.at({1, 200}).FailuresByCode.at(9), 1u);

    // Only the exchanges at 90 s and 95 s lie within a minute of the newest time. This holds
    // whether the newest time is the exchange at 97 s or the Open record ending at 100 s. The ones
    // at 10 s and 20 s drop out.
    const zk::StatisticsTable recent = stats.Recent(stats.LatestUs(), kMinute);
    const zk::ExchangeStatistics& recent1 = recent.at({1, 0});
    EXPECT_EQ(recent1.Count, 2u) << "the exchange 87 s before the newest is over a minute old";
    EXPECT_EQ(recent1.RoundTrip.Min, 1000u);
    EXPECT_EQ(recent1.FailuresByCode.at(4), 1u);
    // Two minutes past the latest time no record falls in the window, and the table is empty
    // rather than holding zero-count keys.
    EXPECT_TRUE(stats.Recent(stats.LatestUs() + 2 * kMinute, kMinute).empty());
}

TEST(Histogram, PutsEveryValueInOneBinFromZeroToTheLargest) {
    const std::vector<std::uint64_t> values = {0, 1, 9, 10, 50, 99, 99, 100};
    // The values run from 0 to 100 over 10 bins. Covering all 101 values needs a width of at least
    // 11, since a width of 10 would leave 100 without a bin.
    const zk::Histogram h = zk::MakeHistogram(values, 10);
    ASSERT_EQ(h.Counts.size(), 10u);
    std::uint64_t total = 0;
    for (const std::uint64_t c : h.Counts) total += c;
    EXPECT_EQ(total, values.size());
    EXPECT_GE(h.BinWidth * h.Counts.size(), 101u) << "the largest value has a bin";
    // With a width of at least 11, the first bin spans at least 0 to 10.
    EXPECT_GE(h.Counts.front(), 2u) << "0 and 1";
    EXPECT_GE(h.Counts.back(), 1u);
}

}  // namespace

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "trend/TrendStore.h"

namespace {

using zk::ColumnExtent;
using zk::SampleCell;
using zk::SampleRow;
using zk::StoreLimits;
using zk::TrendStore;

constexpr std::int64_t kPeriodNs = 100'000'000;  // 10 Hz

SampleRow Row(std::size_t index, std::vector<SampleCell> cells) {
    SampleRow row;
    row.MonotonicNs = 1'000'000'000 + static_cast<std::int64_t>(index) * kPeriodNs;
    row.UtcNs = 1'700'000'000'000'000'000 + static_cast<std::int64_t>(index) * kPeriodNs;
    row.Cells = std::move(cells);
    return row;
}

SampleCell Good(double value) { return {value, 0, 3}; }
SampleCell Failed(std::uint8_t status) { return {0, status, 0}; }

// Where each column's envelope says the channel went.
struct Envelope {
    double Max = -1e300;
    double Min = 1e300;
    std::size_t MaxColumn = 0;
    std::size_t MinColumn = 0;
};

Envelope EnvelopeOf(const std::vector<ColumnExtent>& columns) {
    Envelope e;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (!columns[c].HasValue) continue;
        if (columns[c].Max > e.Max) e = {columns[c].Max, e.Min, c, e.MinColumn};
        if (columns[c].Min < e.Min) e = {e.Max, columns[c].Min, e.MaxColumn, c};
    }
    return e;
}

struct Layout {
    const char* Name;
    std::size_t Rows;
    StoreLimits Limits;
};

// Some rows at full resolution only; some mostly thinned; some thinned so
// far that the buckets were merged many times.
const Layout kLayouts[] = {
    {"full resolution", 300, {1000, 64}},
    {"thinned", 300, {40, 16}},
    {"thinned and merged", 3000, {20, 8}},
};

// A single-sample spike, up or down, at any position, stays visible at any
// number of columns, however the store has thinned it, and in the column
// of its moment.
TEST(TrendStoreTest, EverySpikeSurvivesThinningAndZoom) {
    for (const Layout& layout : kLayouts) {
        for (const double spike : {50.0, -50.0}) {
            for (std::size_t at = 0; at < layout.Rows;
                 at += std::max<std::size_t>(1, layout.Rows / 97)) {
                TrendStore store(2, layout.Limits);
                for (std::size_t i = 0; i < layout.Rows; ++i)
                    store.Append(Row(i, {Good(i == at ? spike : 1.0), Good(2.0)}));
                const std::int64_t t0 = store.FirstNs();
                const std::int64_t t1 = store.LastNs() + kPeriodNs;
                for (const std::size_t width : {7u, 64u, 333u, 1920u}) {
                    std::vector<ColumnExtent> columns(width);
                    store.Columns(0, t0, t1, columns);
                    const Envelope e = EnvelopeOf(columns);
                    const std::int64_t when = Row(at, {}).MonotonicNs;
                    const std::size_t expected =
                        static_cast<std::size_t>((when - t0) * std::int64_t(width) / (t1 - t0));
                    SCOPED_TRACE(std::string(layout.Name) + ", spike " + std::to_string(spike) +
                                 " at " + std::to_string(at) + ", " + std::to_string(width) +
                                 " columns");
                    if (spike > 0) {
                        EXPECT_EQ(e.Max, spike);
                        EXPECT_EQ(e.Min, 1.0);
                        // A bucket lends its envelope to every column it spans.
                        EXPECT_LE(e.MaxColumn, expected);
                    } else {
                        EXPECT_EQ(e.Min, spike);
                        EXPECT_EQ(e.Max, 1.0);
                        EXPECT_LE(e.MinColumn, expected);
                    }
                    if (!store.Thinned()) {
                        EXPECT_EQ(spike > 0 ? e.MaxColumn : e.MinColumn, expected);
                    }
                    // The other channel never takes the spike.
                    store.Columns(1, t0, t1, columns);
                    const Envelope other = EnvelopeOf(columns);
                    EXPECT_EQ(other.Max, 2.0);
                    EXPECT_EQ(other.Min, 2.0);
                }
            }
        }
    }
}

// Nothing is dropped: however far thinned, the store still reaches back to
// its first row, and says where full resolution begins.
TEST(TrendStoreTest, ThinningKeepsTheWholeSpanAndSaysWhereFullResolutionBegins) {
    TrendStore store(3, {300, 16});
    for (std::size_t i = 0; i < 10'000; ++i) store.Append(Row(i, {Good(1), Good(2), Good(3)}));
    EXPECT_TRUE(store.Thinned());
    EXPECT_EQ(store.FirstNs(), Row(0, {}).MonotonicNs);
    EXPECT_EQ(store.LastNs(), Row(9999, {}).MonotonicNs);
    EXPECT_EQ(store.FullRows(), 100u);
    EXPECT_EQ(store.FullResolutionFromNs(), Row(9900, {}).MonotonicNs);
    EXPECT_EQ(store.FullResolutionFromUtcNs(), Row(9900, {}).UtcNs);

    const zk::StoredReading old = store.At(1, Row(17, {}).MonotonicNs);
    EXPECT_TRUE(old.Found);
    EXPECT_TRUE(old.Thinned);
    EXPECT_EQ(old.Min, 2);
    EXPECT_EQ(old.Max, 2);
    const zk::StoredReading recent = store.At(2, Row(9950, {}).MonotonicNs + 10);
    EXPECT_FALSE(recent.Thinned);
    EXPECT_EQ(recent.Cell.Value, 3);
    EXPECT_EQ(recent.MonotonicNs, Row(9950, {}).MonotonicNs);
}

// A failed sample is a gap: its column has no value, it is marked failed,
// and no line joins the values on either side of it, at full resolution
// and once thinned.
TEST(TrendStoreTest, AFailedSampleIsAGapNeverAValue) {
    for (const StoreLimits limits : {StoreLimits{1000, 64}, StoreLimits{10, 4}}) {
        TrendStore store(1, limits);
        for (std::size_t i = 0; i < 100; ++i)
            store.Append(Row(i, {i == 40 ? Failed(4) : Good(5.0)}));
        SampleRow last = Row(100, {Failed(7)});
        last.FailureTexts[7] = "Modul neodpovídá";
        store.Append(last);

        // One column per sample.
        const std::int64_t t0 = store.FirstNs();
        std::vector<ColumnExtent> columns(101);
        store.Columns(0, t0, t0 + 101 * kPeriodNs, columns);
        if (!store.Thinned()) {
            EXPECT_FALSE(columns[40].HasValue);
            EXPECT_TRUE(columns[40].Failed);
            EXPECT_TRUE(columns[41].BreakBefore);
            EXPECT_FALSE(columns[39].BreakBefore);
            EXPECT_FALSE(columns[42].BreakBefore);
        }
        EXPECT_FALSE(columns[100].HasValue);
        EXPECT_TRUE(columns[100].Failed);
        const bool anyFailed = std::any_of(columns.begin(), columns.begin() + 100,
                                           [](const ColumnExtent& c) { return c.Failed; });
        EXPECT_TRUE(anyFailed);
        for (const ColumnExtent& c : columns)
            if (c.HasValue) {
                EXPECT_EQ(c.Min, 5.0);
                EXPECT_EQ(c.Max, 5.0);
            }

        const zk::StoredReading reading = store.At(0, Row(100, {}).MonotonicNs);
        EXPECT_FALSE(reading.HasValue);
        EXPECT_EQ(reading.Status, 7);
        EXPECT_EQ(store.FailureText(7), "Modul neodpovídá");
    }
}

// An hour of twelve channels at 10 Hz stays at full resolution, in a
// bounded amount of memory.
TEST(TrendStoreTest, AnHourOfTwelveChannelsAtTenHertzStaysWhole) {
    TrendStore store(12);
    const std::size_t rows = 36'000;
    for (std::size_t i = 0; i < rows; ++i)
        store.Append(Row(i, std::vector<SampleCell>(12, Good(1))));
    EXPECT_FALSE(store.Thinned());
    EXPECT_EQ(store.FullRows(), rows);
    EXPECT_LT(store.MemoryBytes(), 20u << 20);
}

}  // namespace

#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "trend/SampleRow.h"

namespace zk {

// How much a store keeps. The newest rows stay as they were sampled, up to
// FullCells cells (a row has one cell per channel: 480,000 cells are an
// hour of 12 channels at 10 Hz with room to spare); every older row is
// folded into at most Buckets min/max buckets per channel, which are merged
// pairwise, each then twice as wide, when they run out. Nothing is dropped:
// the whole span since the first row stays, older parts coarser.
struct StoreLimits {
    std::size_t FullCells = 480'000;
    std::size_t Buckets = 4096;
};

// What one pixel column of a channel holds: the lowest and highest good
// value of its samples (so a single-sample spike shows at every zoom), the
// first and last of them for the lines to its neighbours, and whether a
// sample failed there. BreakBefore: a failure lies between the previous
// good value and this column's first one, so no line joins them.
struct ColumnExtent {
    bool HasValue = false;
    double Min = 0;
    double Max = 0;
    double First = 0;
    double Last = 0;
    bool Failed = false;
    bool BreakBefore = false;
};

// A channel at one moment, for the cursor's read-out: the sample nearest to
// it at full resolution, or the bucket it falls into further back.
struct StoredReading {
    bool Found = false;
    bool Thinned = false;  // Min/Max of a bucket, not one sample
    std::int64_t MonotonicNs = 0;
    std::int64_t UtcNs = 0;
    SampleCell Cell;  // full resolution
    double Min = 0;   // thinned, when it has good values
    double Max = 0;
    bool HasValue = false;
    std::uint32_t Failures = 0;  // thinned: failed samples in the bucket
    std::uint8_t Status = 0;     // the (last) failure's code
};

// Every sample of one trend, in the order sampled. Used on one thread.
class TrendStore {
public:
    explicit TrendStore(std::size_t channels, StoreLimits limits = {});

    void Append(const SampleRow& row);

    std::size_t Channels() const { return channels_; }
    bool Empty() const { return fullCount_ == 0 && buckets_.empty(); }
    std::uint64_t RowsAppended() const { return appended_; }
    std::int64_t FirstNs() const;  // oldest moment kept (monotonic)
    std::int64_t LastNs() const;   // newest row
    // Where full resolution begins (monotonic), and the wall clock then.
    std::int64_t FullResolutionFromNs() const;
    std::int64_t FullResolutionFromUtcNs() const;
    bool Thinned() const { return !buckets_.empty(); }
    std::size_t FullRows() const { return fullCount_; }
    std::uint64_t RowsPerBucket() const { return width_; }

    // `columns` equal columns over [t0, t1) (monotonic ns).
    void Columns(std::size_t channel, std::int64_t t0, std::int64_t t1,
                 std::vector<ColumnExtent>& columns) const;
    // The same for every channel at once, in one pass over the rows
    // (`columns` holds one vector per channel, each of the same size).
    void AllColumns(std::int64_t t0, std::int64_t t1,
                    std::vector<std::vector<ColumnExtent>>& columns) const;
    StoredReading At(std::size_t channel, std::int64_t t) const;
    // The library's text of a failure code seen in this trend.
    std::string FailureText(std::uint8_t status) const;

    // The rows at full resolution, oldest first.
    void ForEachFullRow(const std::function<void(const SampleRow&)>& visit) const;
    // The wall clock of a monotonic moment, from the nearest row.
    std::int64_t UtcOf(std::int64_t monotonicNs) const;

    // Bytes the stored samples take.
    std::size_t MemoryBytes() const;

private:
    struct Bucket {
        std::int64_t FirstNs = 0;
        std::int64_t LastNs = 0;
        std::int64_t FirstUtcNs = 0;
        std::uint64_t Rows = 0;
    };
    struct BucketCell {
        double Min = 0;
        double Max = 0;
        std::uint32_t Good = 0;
        std::uint32_t Failed = 0;
        std::uint8_t Status = 0;
    };

    std::size_t Slot(std::size_t logical) const { return (head_ + logical) % capacity_; }
    std::size_t FirstFullAtOrAfter(std::int64_t t) const;
    void Thin(std::size_t slot);
    void MergeBuckets();

    std::size_t channels_;
    StoreLimits limits_;
    std::size_t capacity_;  // full-resolution rows
    std::size_t head_ = 0;
    std::size_t fullCount_ = 0;
    std::vector<std::int64_t> monotonic_;
    std::vector<std::int64_t> utc_;
    std::vector<SampleCell> cells_;  // capacity_ x channels_
    std::vector<Bucket> buckets_;
    std::vector<BucketCell> bucketCells_;  // buckets_.size() x channels_
    std::uint64_t width_ = 1;              // rows a full bucket holds
    std::uint64_t appended_ = 0;
    std::map<std::uint8_t, std::string> texts_;
};

}  // namespace zk

/*
 * Keeps a trend's samples in a fixed-size ring of full-resolution rows, each holding its monotonic
 * time, its wall-clock time and one cell per channel. Every row pushed out of the ring is folded
 * into the newest of a list of per-channel min/max buckets. When that list reaches its limit,
 * neighbouring buckets are merged pairwise and the rows a bucket may hold double, so older time
 * stays covered, more coarsely. Queries look at the buckets first and then at the ring, both in
 * time order, and ColumnFiller turns either kind into per-pixel extents and line breaks.
 */
#include "trend/TrendStore.h"

#include <algorithm>
#include <cmath>

namespace zk {
namespace {

// Column of a moment in [t0, t1) split into n columns; may lie outside.
std::int64_t ColumnOf(std::int64_t t, std::int64_t t0, std::int64_t t1, std::size_t n) {
    // 64 bits of mantissa: exact for any span of nanoseconds a trend has.
    const long double column = static_cast<long double>(t - t0) * static_cast<long double>(n) /
                               static_cast<long double>(t1 - t0);
    // floor, not a plain cast, so a moment just before t0 gives a negative column rather than 0;
    // e.g. t0 = 0, t1 = 1000, n = 10: t = 250 gives 2, t = -1 gives -1.
    return static_cast<std::int64_t>(std::floor(column));
}

// Folds good values and failures into a column in the order they came.
class ColumnFiller {
public:
    explicit ColumnFiller(std::vector<ColumnExtent>& columns) : columns_(columns) {}

    // Values must come in time order: a column's first good value fixes First and whether a break
    // precedes it, later ones only widen Min/Max, and Last always takes the newest.
    void Good(std::int64_t column, double min, double max, double first, double last) {
        // A value outside the columns is not stored but still clears the pending failure, so a
        // failure breaks the line only when no good value came after it, even off screen.
        if (column < 0 || column >= static_cast<std::int64_t>(columns_.size())) {
            failureSinceGood_ = false;
            return;
        }
        ColumnExtent& c = columns_[static_cast<std::size_t>(column)];
        if (!c.HasValue) {
            c.HasValue = true;
            c.Min = min;
            c.Max = max;
            c.First = first;
            // Only a column's first good value records a break; a failure between two values of
            // one column shows through Failed instead.
            c.BreakBefore = failureSinceGood_;
        } else {
            c.Min = std::min(c.Min, min);
            c.Max = std::max(c.Max, max);
        }
        c.Last = last;
        failureSinceGood_ = false;
    }

    // The flag is set even for a column outside the window, so a failed sample just left of t0
    // keeps the line from entering the first column.
    void Failure(std::int64_t column) {
        failureSinceGood_ = true;
        if (column >= 0 && column < static_cast<std::int64_t>(columns_.size()))
            columns_[static_cast<std::size_t>(column)].Failed = true;
    }

private:
    std::vector<ColumnExtent>& columns_;
    bool failureSinceGood_ = false;
};

}  // namespace

// At least one channel, so the division cannot be by zero; the ring holds FullCells / channels
// rows, at least 2, e.g. 480,000 / 12 = 40,000.
TrendStore::TrendStore(std::size_t channels, StoreLimits limits)
    : channels_(std::max<std::size_t>(channels, 1)),
      limits_(limits),
      capacity_(std::max<std::size_t>(limits.FullCells / channels_, 2)) {
    // Raised to at least 2 and rounded down to even (4095 becomes 4094), so MergeBuckets pairs
    // every bucket with none left over.
    limits_.Buckets = std::max<std::size_t>(limits_.Buckets, 2) & ~std::size_t{1};
    // The ring is allocated in full here, so Append never reallocates it; the buckets only reserve
    // their limit.
    monotonic_.resize(capacity_);
    utc_.resize(capacity_);
    cells_.resize(capacity_ * channels_);
    buckets_.reserve(limits_.Buckets);
    bucketCells_.reserve(limits_.Buckets * channels_);
}

void TrendStore::Append(const SampleRow& row) {
    // When the ring is full the oldest row is thinned into a bucket and head_ advances, so the new
    // row always lands at the logical end.
    if (fullCount_ == capacity_) {
        Thin(head_);
        head_ = (head_ + 1) % capacity_;
        --fullCount_;
    }
    const std::size_t slot = Slot(fullCount_);
    monotonic_[slot] = row.MonotonicNs;
    utc_[slot] = row.UtcNs;
    // A row with fewer cells than channels gets a fixed default cell for the rest; cells past the
    // channel count are ignored.
    for (std::size_t c = 0; c < channels_; ++c)
        cells_[slot * channels_ + c] = c < row.Cells.size() ? row.Cells[c] : SampleCell{0, 10, 0};
    ++fullCount_;
    ++appended_;
    // A status's text is replaced by the newest row that brings one.
    for (const auto& [status, text] : row.FailureTexts) texts_[status] = text;
}

// The oldest full-resolution row goes into the newest bucket.
void TrendStore::Thin(std::size_t slot) {
    // A new bucket starts when there is none or the newest holds width_ rows; at the limit the
    // list is halved first, leaving the newest merged bucket full at the doubled width, so a fresh
    // one still follows.
    if (buckets_.empty() || buckets_.back().Rows >= width_) {
        if (buckets_.size() == limits_.Buckets) MergeBuckets();
        Bucket bucket;
        bucket.FirstNs = monotonic_[slot];
        bucket.FirstUtcNs = utc_[slot];
        buckets_.push_back(bucket);
        bucketCells_.resize(buckets_.size() * channels_);
    }
    Bucket& bucket = buckets_.back();
    bucket.LastNs = monotonic_[slot];
    ++bucket.Rows;
    BucketCell* cells = &bucketCells_[(buckets_.size() - 1) * channels_];
    for (std::size_t c = 0; c < channels_; ++c) {
        const SampleCell& cell = cells_[slot * channels_ + c];
        BucketCell& b = cells[c];
        // A failure counts and keeps its code, the latest winning; Good++ == 0 tests the count
        // before it rises, so the first good value seeds Min and Max from zeroed cells.
        if (!cell.Ok()) {
            ++b.Failed;
            b.Status = cell.Status;
        } else if (b.Good++ == 0) {
            b.Min = b.Max = cell.Value;
        } else {
            b.Min = std::min(b.Min, cell.Value);
            b.Max = std::max(b.Max, cell.Value);
        }
    }
}

void TrendStore::MergeBuckets() {
    // Buckets 2i and 2i+1 become bucket i; since i <= 2i, no pair is overwritten before it is
    // read.
    const std::size_t half = buckets_.size() / 2;
    for (std::size_t i = 0; i < half; ++i) {
        const Bucket& a = buckets_[2 * i];
        const Bucket& b = buckets_[2 * i + 1];
        buckets_[i] = {a.FirstNs, b.LastNs, a.FirstUtcNs, a.Rows + b.Rows};
        for (std::size_t c = 0; c < channels_; ++c) {
            // Copies, not references: for i = 0 the merged cell m is the same element as x.
            const BucketCell x = bucketCells_[2 * i * channels_ + c];
            const BucketCell y = bucketCells_[(2 * i + 1) * channels_ + c];
            BucketCell& m = bucketCells_[i * channels_ + c];
            m.Good = x.Good + y.Good;
            m.Failed = x.Failed + y.Failed;
            // The newer half's code wins when it failed, keeping the latest failure's code.
            m.Status = y.Failed != 0 ? y.Status : x.Status;
            // A half without good values has no meaningful Min/Max, so the other half's are taken;
            // with neither good, m.Good stays 0.
            if (x.Good == 0) {
                m.Min = y.Min;
                m.Max = y.Max;
            } else if (y.Good == 0) {
                m.Min = x.Min;
                m.Max = x.Max;
            } else {
                m.Min = std::min(x.Min, y.Min);
                m.Max = std::max(x.Max, y.Max);
            }
        }
    }
    buckets_.resize(half);
    bucketCells_.resize(half * channels_);
    // E.g. 4096 one-row buckets become 2048 two-row ones, and later buckets fill to two rows.
    width_ *= 2;
}

std::int64_t TrendStore::FirstNs() const {
    if (!buckets_.empty()) return buckets_.front().FirstNs;
    return fullCount_ != 0 ? monotonic_[Slot(0)] : 0;
}

std::int64_t TrendStore::LastNs() const {
    if (fullCount_ != 0) return monotonic_[Slot(fullCount_ - 1)];
    return buckets_.empty() ? 0 : buckets_.back().LastNs;
}

// With no ring rows this falls back to LastNs, which is 0 for an empty store.
std::int64_t TrendStore::FullResolutionFromNs() const {
    return fullCount_ != 0 ? monotonic_[Slot(0)] : LastNs();
}

std::int64_t TrendStore::FullResolutionFromUtcNs() const {
    return fullCount_ != 0 ? utc_[Slot(0)] : 0;
}

// Binary search over logical ring positions, relying on non-decreasing monotonic times; all rows
// earlier than t gives fullCount_. E.g. rows at 100, 200, 300: t = 200 gives 1, t = 250 gives 2.
std::size_t TrendStore::FirstFullAtOrAfter(std::int64_t t) const {
    std::size_t low = 0, high = fullCount_;
    while (low < high) {
        const std::size_t mid = (low + high) / 2;
        if (monotonic_[Slot(mid)] < t) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    return low;
}

// Fills every channel and keeps one, so it costs a full AllColumns pass; an unknown channel gets
// empty columns.
void TrendStore::Columns(std::size_t channel, std::int64_t t0, std::int64_t t1,
                         std::vector<ColumnExtent>& columns) const {
    if (channel >= channels_) {
        std::fill(columns.begin(), columns.end(), ColumnExtent{});
        return;
    }
    std::vector<std::vector<ColumnExtent>> all(channels_);
    for (auto& c : all) c.resize(columns.size());
    AllColumns(t0, t1, all);
    columns = std::move(all[channel]);
}

void TrendStore::AllColumns(std::int64_t t0, std::int64_t t1,
                            std::vector<std::vector<ColumnExtent>>& columns) const {
    // Clearing first means an early return leaves empty columns: too few channel vectors, no
    // columns, or an empty or reversed window.
    for (auto& c : columns) std::fill(c.begin(), c.end(), ColumnExtent{});
    if (columns.size() < channels_ || columns.empty() || columns[0].empty() || t1 <= t0) return;
    // The column count comes from the first vector; each filler still bounds-checks against its
    // own.
    const std::size_t n = columns[0].size();
    std::vector<ColumnFiller> fillers;
    fillers.reserve(channels_);
    for (std::size_t c = 0; c < channels_; ++c) fillers.emplace_back(columns[c]);
    // Buckets before the full-resolution rows; a bucket lends its envelope
    // to every column it spans.
    const std::int64_t fullFrom = fullCount_ != 0 ? monotonic_[Slot(0)] : INT64_MAX;
    for (std::size_t i = 0; i < buckets_.size(); ++i) {
        const Bucket& bucket = buckets_[i];
        if (bucket.LastNs < t0 || bucket.FirstNs >= t1) continue;
        // Each spanned column, clamped to the window, gets the whole envelope with its midpoint as
        // First and Last. Failure comes before Good, so a bucket with failures marks every column
        // failed and breaks the line into any column it starts.
        const std::int64_t first = std::max<std::int64_t>(ColumnOf(bucket.FirstNs, t0, t1, n), 0);
        const std::int64_t last =
            std::min<std::int64_t>(ColumnOf(bucket.LastNs, t0, t1, n), std::int64_t(n) - 1);
        for (std::size_t c = 0; c < channels_; ++c) {
            const BucketCell& cell = bucketCells_[i * channels_ + c];
            for (std::int64_t column = first; column <= last; ++column) {
                if (cell.Failed != 0) fillers[c].Failure(column);
                if (cell.Good != 0) {
                    const double middle = (cell.Min + cell.Max) / 2;
                    fillers[c].Good(column, cell.Min, cell.Max, middle, middle);
                }
            }
        }
    }
    // No ring rows before t1 (fullFrom is INT64_MAX for an empty ring): the buckets alone cover
    // the window.
    if (fullFrom >= t1) return;
    // One row before the window, so that a line enters it from the left.
    std::size_t i = FirstFullAtOrAfter(t0);
    if (i > 0) --i;
    // Whole-number column arithmetic while it cannot overflow (spans of
    // days at thousands of columns).
    const std::int64_t span = t1 - t0;
    // (t - t0) * n stays below span * n, which this keeps under INT64_MAX / 2; at 2000 columns
    // spans up to about 2.3e15 ns, some 26 days, qualify.
    const bool exact = span < INT64_MAX / static_cast<std::int64_t>(n) / 2;
    std::size_t slot = Slot(i);
    for (; i < fullCount_; ++i) {
        const std::int64_t t = monotonic_[slot];
        if (t >= t1) break;
        std::int64_t column;
        // Truncating division matches floor only for t >= t0; the one row before the window takes
        // ColumnOf for its negative column.
        if (exact && t >= t0) {
            column = (t - t0) * static_cast<std::int64_t>(n) / span;
        } else {
            column = ColumnOf(t, t0, t1, n);
        }
        const SampleCell* row = &cells_[slot * channels_];
        for (std::size_t c = 0; c < channels_; ++c) {
            if (row[c].Ok()) {
                fillers[c].Good(column, row[c].Value, row[c].Value, row[c].Value, row[c].Value);
            } else {
                fillers[c].Failure(column);
            }
        }
        // The slot is stepped and wrapped by hand instead of recomputing Slot(i) per row.
        if (++slot == capacity_) slot = 0;
    }
}

StoredReading TrendStore::At(std::size_t channel, std::int64_t t) const {
    StoredReading reading;
    if (channel >= channels_ || Empty()) return reading;
    // The ring answers when t is at or after its oldest row, or when there are no buckets.
    if (fullCount_ != 0 && (buckets_.empty() || t >= monotonic_[Slot(0)])) {
        std::size_t i = FirstFullAtOrAfter(t);
        // Nearest row, ties to the earlier: rows at 100 and 200 give 100 for t = 150 and 200 for t
        // = 160; t past the newest or before the oldest takes that end.
        if (i == fullCount_ || (i > 0 && t - monotonic_[Slot(i - 1)] <= monotonic_[Slot(i)] - t))
            i = i == 0 ? 0 : i - 1;
        const std::size_t slot = Slot(i);
        reading.Found = true;
        reading.MonotonicNs = monotonic_[slot];
        reading.UtcNs = utc_[slot];
        reading.Cell = cells_[slot * channels_ + channel];
        reading.HasValue = reading.Cell.Ok();
        reading.Min = reading.Max = reading.Cell.Value;
        reading.Status = reading.Cell.Status;
        reading.Failures = reading.Cell.Ok() ? 0 : 1;
        return reading;
    }
    // Otherwise the first bucket ending at or after t; a moment past every bucket's end takes the
    // newest. Its first moment is reported and Cell stays default.
    const auto bucket =
        std::lower_bound(buckets_.begin(), buckets_.end(), t,
                         [](const Bucket& b, std::int64_t moment) { return b.LastNs < moment; });
    const std::size_t index =
        bucket == buckets_.end() ? buckets_.size() - 1 : std::size_t(bucket - buckets_.begin());
    const BucketCell& cell = bucketCells_[index * channels_ + channel];
    reading.Found = true;
    reading.Thinned = true;
    reading.MonotonicNs = buckets_[index].FirstNs;
    reading.UtcNs = buckets_[index].FirstUtcNs;
    reading.HasValue = cell.Good != 0;
    reading.Min = cell.Min;
    reading.Max = cell.Max;
    reading.Failures = cell.Failed;
    reading.Status = cell.Status;
    return reading;
}

std::string TrendStore::FailureText(std::uint8_t status) const {
    const auto found = texts_.find(status);
    return found != texts_.end() ? found->second : std::string();
}

void TrendStore::ForEachFullRow(const std::function<void(const SampleRow&)>& visit) const {
    // One row object is reused for every call, so a visitor that keeps rows must copy them.
    SampleRow row;
    row.Cells.resize(channels_);
    for (std::size_t i = 0; i < fullCount_; ++i) {
        const std::size_t slot = Slot(i);
        row.MonotonicNs = monotonic_[slot];
        row.UtcNs = utc_[slot];
        // Texts are rebuilt per row for its failed cells only, each the newest text known for its
        // code.
        row.FailureTexts.clear();
        for (std::size_t c = 0; c < channels_; ++c) {
            row.Cells[c] = cells_[slot * channels_ + c];
            if (!row.Cells[c].Ok())
                row.FailureTexts.emplace(row.Cells[c].Status, FailureText(row.Cells[c].Status));
        }
        visit(row);
    }
}

std::int64_t TrendStore::UtcOf(std::int64_t monotonicNs) const {
    // Inside the ring: the first row at or after the moment, or the newest, plus the monotonic
    // difference; a row at 2000 ns with wall clock 6010 gives 5510 for 1500.
    if (fullCount_ != 0 && monotonicNs >= monotonic_[Slot(0)]) {
        std::size_t i = std::min(FirstFullAtOrAfter(monotonicNs), fullCount_ - 1);
        const std::size_t slot = Slot(i);
        return utc_[slot] + (monotonicNs - monotonic_[slot]);
    }
    if (!buckets_.empty()) {
        const Bucket& b = buckets_.front();
        return b.FirstUtcNs + (monotonicNs - b.FirstNs);
    }
    // Before the first row: counted back from it.
    return fullCount_ != 0 ? utc_[Slot(0)] + (monotonicNs - monotonic_[Slot(0)]) : 0;
}

// Counts reserved capacity, so the preallocated ring weighs in from the start; the failure texts
// are not counted.
std::size_t TrendStore::MemoryBytes() const {
    return monotonic_.capacity() * sizeof(std::int64_t) + utc_.capacity() * sizeof(std::int64_t) +
           cells_.capacity() * sizeof(SampleCell) + buckets_.capacity() * sizeof(Bucket) +
           bucketCells_.capacity() * sizeof(BucketCell);
}

}  // namespace zk

#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "comm/TraceRecord.h"

namespace zk {

// A fixed ring of trace records. Writers on any thread claim a sequence with
// one atomic increment; when the ring is full the oldest record is
// overwritten. A slot has one writer at a time: a writer that finds a newer
// record in its slot drops its own (it would be overwritten anyway), and one
// that finds another writer busy there waits for it. A reader copies a record by its sequence
// number without stopping the writers and learns whether it was complete, not written yet or
// already overwritten. The slots' memory is taken from the system as it is
// first written, so an idle ring costs little.
class TraceRing {
public:
    explicit TraceRing(std::size_t capacity);
    ~TraceRing();
    TraceRing(const TraceRing&) = delete;
    TraceRing& operator=(const TraceRing&) = delete;

    // Stores the record under the next sequence number, which it returns.
    std::uint64_t Push(const TraceRecord& record);

    enum class ReadResult { Ok, NotYet, Overwritten };
    ReadResult Read(std::uint64_t sequence, TraceRecord& out) const;

    // Sequence numbers handed out so far (some may still be being written).
    std::uint64_t Claimed() const { return next_.load(std::memory_order_acquire); }
    // The oldest sequence number still in the ring.
    std::uint64_t Oldest() const;
    std::size_t Capacity() const { return capacity_; }

    // Bytes the ring takes at most (all slots written).
    static std::size_t BytesFor(std::size_t capacity);

    // For tests of a writer that the system stops at the worst moment: called
    // on the writer's thread once its sequence is claimed (the slot not yet
    // taken), and once its slot is taken with half of the record copied in.
    enum class WriterStage { Claimed, HalfCopied };
    using WriterPause = void (*)(std::uint64_t sequence, WriterStage stage);
    void SetWriterPause(WriterPause pause) { pause_ = pause; }

private:
    static constexpr std::size_t kWords = (sizeof(TraceRecord) + 7) / 8;
    struct Slot {
        std::atomic<std::uint64_t> Stamp;  // 2s+1 while record s is written, 2s+2 when done
        std::array<std::atomic<std::uint64_t>, kWords> Words;
    };

    std::size_t capacity_;
    Slot* slots_;
    std::atomic<std::uint64_t> next_{0};
    WriterPause pause_ = nullptr;
};

}  // namespace zk

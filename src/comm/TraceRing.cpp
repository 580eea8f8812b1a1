#include "comm/TraceRing.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>
#include <type_traits>

namespace zk {

static_assert(std::is_trivially_copyable_v<TraceRecord>);
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);

TraceRing::TraceRing(std::size_t capacity) : capacity_(capacity == 0 ? 1 : capacity) {
    // Zeroed pages from the system, touched only when a slot is first written:
    // an all-zero atomic word is a valid 0, and stamp 0 reads as "not yet".
    void* memory = std::calloc(capacity_, sizeof(Slot));
    if (memory == nullptr) throw std::bad_alloc();
    slots_ = static_cast<Slot*>(memory);
}

TraceRing::~TraceRing() { std::free(slots_); }

std::size_t TraceRing::BytesFor(std::size_t capacity) { return capacity * sizeof(Slot); }

std::uint64_t TraceRing::Push(const TraceRecord& record) {
    const std::uint64_t sequence = next_.fetch_add(1, std::memory_order_relaxed);
    Slot& slot = slots_[sequence % capacity_];
    std::array<std::uint64_t, kWords> words{};
    std::memcpy(words.data(), &record, sizeof record);
    words[0] = sequence;  // Sequence is the first field
    if (pause_ != nullptr) pause_(sequence, WriterStage::Claimed);
    // One writer at a time per slot: the slot is taken from a finished older
    // record. A newer record there means this one is already overwritten, and
    // a writer still busy on an older one is waited for (it is mid-copy).
    const std::uint64_t writing = 2 * sequence + 1;
    std::uint64_t stamp = slot.Stamp.load(std::memory_order_relaxed);
    for (;;) {
        if (stamp >= writing) return sequence;
        if (stamp % 2 == 1) {
            std::this_thread::yield();
            stamp = slot.Stamp.load(std::memory_order_relaxed);
            continue;
        }
        if (slot.Stamp.compare_exchange_weak(stamp, writing, std::memory_order_relaxed)) break;
    }
    std::atomic_thread_fence(std::memory_order_release);
    constexpr std::size_t kHalf = kWords / 2;
    for (std::size_t i = 0; i < kHalf; ++i)
        slot.Words[i].store(words[i], std::memory_order_relaxed);
    if (pause_ != nullptr) pause_(sequence, WriterStage::HalfCopied);
    for (std::size_t i = kHalf; i < kWords; ++i)
        slot.Words[i].store(words[i], std::memory_order_relaxed);
    slot.Stamp.store(2 * sequence + 2, std::memory_order_release);
    return sequence;
}

TraceRing::ReadResult TraceRing::Read(std::uint64_t sequence, TraceRecord& out) const {
    const Slot& slot = slots_[sequence % capacity_];
    const std::uint64_t before = slot.Stamp.load(std::memory_order_acquire);
    if (before < 2 * sequence + 2) return ReadResult::NotYet;
    if (before != 2 * sequence + 2) return ReadResult::Overwritten;
    std::array<std::uint64_t, kWords> words{};
    for (std::size_t i = 0; i < kWords; ++i)
        words[i] = slot.Words[i].load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    if (slot.Stamp.load(std::memory_order_relaxed) != before) return ReadResult::Overwritten;
    std::memcpy(static_cast<void*>(&out), words.data(), sizeof out);
    return ReadResult::Ok;
}

std::uint64_t TraceRing::Oldest() const {
    const std::uint64_t claimed = Claimed();
    return claimed > capacity_ ? claimed - capacity_ : 0;
}

}  // namespace zk

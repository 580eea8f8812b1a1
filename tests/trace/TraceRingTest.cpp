#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "comm/TraceRing.h"

namespace {

using zk::TraceRecord;
using zk::TraceRing;

// A record whose every field follows from two numbers, so that a reader can
// tell a whole record from one mixed of two writes.
TraceRecord Made(std::uint64_t writer, std::uint64_t n) {
    TraceRecord r;
    r.SendUs = writer * 1'000'000'000 + n;
    r.ReceiveUs = r.SendUs + 7;
    r.Status = static_cast<std::uint32_t>(n * 3);
    r.Address = static_cast<std::uint8_t>(writer);
    r.Command = static_cast<std::uint8_t>(n);
    r.Parameter = static_cast<std::uint8_t>(n >> 8);
    r.RequestSize = 12;
    for (std::size_t i = 0; i < r.Request.size(); ++i)
        r.Request[i] = static_cast<std::uint8_t>(n + i);
    r.ReplySize = 5;
    for (std::size_t i = 0; i < r.Reply.size(); ++i) r.Reply[i] = static_cast<std::uint8_t>(n ^ i);
    return r;
}

bool Whole(const TraceRecord& r) {
    const TraceRecord expected = Made(r.SendUs / 1'000'000'000, r.SendUs % 1'000'000'000);
    return r.ReceiveUs == expected.ReceiveUs && r.Status == expected.Status &&
           r.Address == expected.Address && r.Command == expected.Command &&
           r.Parameter == expected.Parameter && r.RequestSize == expected.RequestSize &&
           r.Request == expected.Request && r.ReplySize == expected.ReplySize &&
           r.Reply == expected.Reply;
}

TEST(TraceRing, KeepsTheNewestRecordsInOrderAndTellsWhatIsGoneOrNotYetWritten) {
    TraceRing ring(4);
    for (std::uint64_t n = 0; n < 6; ++n) EXPECT_EQ(ring.Push(Made(1, n)), n);
    EXPECT_EQ(ring.Oldest(), 2u);
    TraceRecord r;
    for (std::uint64_t s = 0; s < 2; ++s)
        EXPECT_EQ(ring.Read(s, r), TraceRing::ReadResult::Overwritten) << s;
    for (std::uint64_t s = 2; s < 6; ++s) {
        ASSERT_EQ(ring.Read(s, r), TraceRing::ReadResult::Ok) << s;
        EXPECT_EQ(r.Sequence, s);
        EXPECT_EQ(r.SendUs, 1'000'000'000 + s);
    }
    EXPECT_EQ(ring.Read(6, r), TraceRing::ReadResult::NotYet);
}

// Writers never wait for the reader; the reader sees each record whole or
// learns it is gone, and never the same sequence twice.
TEST(TraceRing, ConcurrentWritersAndAReaderSeeOnlyWholeRecords) {
    constexpr std::uint64_t kWriters = 3;
    constexpr std::uint64_t kPerWriter = 200'000;
    TraceRing ring(1024);
    std::atomic<unsigned> done{0};
    std::vector<std::thread> writers;
    for (std::uint64_t w = 1; w <= kWriters; ++w)
        writers.emplace_back([&, w] {
            for (std::uint64_t n = 0; n < kPerWriter; ++n) ring.Push(Made(w, n));
            ++done;
        });

    std::uint64_t next = 0;
    std::uint64_t read = 0;
    std::uint64_t lost = 0;
    std::uint64_t torn = 0;
    std::vector<std::uint64_t> lastOfWriter(kWriters + 1, 0);
    bool inOrderPerWriter = true;
    TraceRecord r;
    while (done.load() < kWriters || next < ring.Claimed()) {
        // Once: the writers move the oldest on between two reads of it.
        if (const std::uint64_t oldest = ring.Oldest(); next < oldest) {
            lost += oldest - next;
            next = oldest;
        }
        if (next >= ring.Claimed()) continue;
        switch (ring.Read(next, r)) {
            case TraceRing::ReadResult::NotYet:
                continue;
            case TraceRing::ReadResult::Overwritten:
                ++lost;
                break;
            case TraceRing::ReadResult::Ok: {
                ++read;
                if (!Whole(r) || r.Sequence != next) ++torn;
                const std::uint64_t writer = r.SendUs / 1'000'000'000;
                const std::uint64_t n = r.SendUs % 1'000'000'000 + 1;
                if (writer >= 1 && writer <= kWriters) {
                    if (n <= lastOfWriter[writer]) inOrderPerWriter = false;
                    lastOfWriter[writer] = n;
                }
                break;
            }
        }
        ++next;
    }
    for (std::thread& t : writers) t.join();
    EXPECT_EQ(torn, 0u);
    EXPECT_TRUE(inOrderPerWriter);
    EXPECT_EQ(read + lost, kWriters * kPerWriter);
    EXPECT_GT(read, 0u);
    EXPECT_EQ(ring.Claimed(), kWriters * kPerWriter);
}

// One writer held at a chosen point of its write while the others go on.
struct HeldWriter {
    static inline std::uint64_t sequence = 0;
    static inline TraceRing::WriterStage stage{};
    static inline std::promise<void> reached;
    static inline std::shared_future<void> release;

    static void Pause(std::uint64_t s, TraceRing::WriterStage at) {
        if (s != sequence || at != stage) return;
        reached.set_value();
        release.wait();
    }
    static void Hold(TraceRing& ring, std::uint64_t s, TraceRing::WriterStage at,
                     std::promise<void>& go) {
        sequence = s;
        stage = at;
        reached = {};
        release = go.get_future().share();
        ring.SetWriterPause(&Pause);
    }
};

// A writer stopped half-way through its copy: its record reads as not yet
// written (never half of it), the writers of other slots are not held up,
// and the next writer of its slot waits for it rather than mixing the two.
TEST(TraceRing, AWriterStoppedMidCopyIsNeverReadHalfWritten) {
    TraceRing ring(4);
    std::promise<void> go;
    HeldWriter::Hold(ring, 0, TraceRing::WriterStage::HalfCopied, go);
    std::thread stalled([&] { ring.Push(Made(1, 0)); });
    HeldWriter::reached.get_future().wait();

    TraceRecord r;
    EXPECT_EQ(ring.Read(0, r), TraceRing::ReadResult::NotYet);
    for (std::uint64_t n = 1; n < 4; ++n) ring.Push(Made(2, n));
    for (std::uint64_t s = 1; s < 4; ++s) {
        ASSERT_EQ(ring.Read(s, r), TraceRing::ReadResult::Ok) << s;
        EXPECT_TRUE(Whole(r)) << s;
    }

    // Sequence 4 falls on the stopped writer's slot.
    std::atomic<bool> nextDone{false};
    std::thread next([&] {
        ring.Push(Made(3, 4));
        nextDone = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(nextDone.load());
    EXPECT_EQ(ring.Read(0, r), TraceRing::ReadResult::NotYet);
    EXPECT_EQ(ring.Read(4, r), TraceRing::ReadResult::NotYet);

    go.set_value();
    stalled.join();
    next.join();
    EXPECT_EQ(ring.Read(0, r), TraceRing::ReadResult::Overwritten);
    ASSERT_EQ(ring.Read(4, r), TraceRing::ReadResult::Ok);
    EXPECT_TRUE(Whole(r));
    EXPECT_EQ(r.Sequence, 4u);
    EXPECT_EQ(r.SendUs, 3'000'000'004u);
}

// A writer stopped before it takes its slot, while a newer record is written
// there: when it wakes it leaves the newer record as it is.
TEST(TraceRing, AWriterThatWakesAfterItsSlotWasReusedDropsItsOwnRecord) {
    TraceRing ring(2);
    std::promise<void> go;
    HeldWriter::Hold(ring, 0, TraceRing::WriterStage::Claimed, go);
    std::thread stalled([&] { ring.Push(Made(1, 0)); });
    HeldWriter::reached.get_future().wait();

    for (std::uint64_t n = 1; n < 3; ++n) ring.Push(Made(2, n));  // 2 reuses slot 0
    go.set_value();
    stalled.join();

    TraceRecord r;
    EXPECT_EQ(ring.Read(0, r), TraceRing::ReadResult::Overwritten);
    ASSERT_EQ(ring.Read(2, r), TraceRing::ReadResult::Ok);
    EXPECT_TRUE(Whole(r));
    EXPECT_EQ(r.SendUs, 2'000'000'002u);
}

}  // namespace

#include <gtest/gtest.h>

#include <atomic>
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

}  // namespace

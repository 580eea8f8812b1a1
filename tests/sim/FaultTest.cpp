/*
 * Tests FaultDecider, which counts exchanges and picks a fault from a plan's rules, and
 * ShapeReply, which turns a reply frame into the packets of one protocol with a fault applied. A
 * rule is written {fault, probability, at, every}. A plan is {seed, delay ms, rules} with an
 * optional upper delay. Each decider call is one exchange, so schedules depend only on how many
 * calls came before.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "FaultDecider.h"
#include "ReplyShaping.h"
#include "protocol/WireFormat.h"

namespace zksim {
namespace {

// Returns the 1-based exchange numbers at which Decide chose a fault; a second call continues the
// decider's count.
std::vector<std::uint64_t> Hits(FaultDecider& decider, int exchanges, bool configWrite = false) {
    std::vector<std::uint64_t> hits;
    for (int n = 1; n <= exchanges; ++n)
        if (decider.Decide(configWrite)) hits.push_back(static_cast<std::uint64_t>(n));
    return hits;
}

// at=3 fires once at exchange 3, and every=4 fires at 4, 8 and 12 of twelve. A default decider
// never fires.
TEST(FaultDecider, SchedulesCountExchangesFromOne) {
    FaultDecider at({1, 0, {{Fault::NoReply, 0, 3, 0}}});
    EXPECT_EQ(Hits(at, 10), (std::vector<std::uint64_t>{3}));
    FaultDecider every({1, 0, {{Fault::Garbage, 0, 0, 4}}});
    EXPECT_EQ(Hits(every, 12), (std::vector<std::uint64_t>{4, 8, 12}));
    FaultDecider none;
    EXPECT_TRUE(Hits(none, 50).empty());
}

// The same seed repeats the hit list exactly and seed 43 gives a different one. Over 4000 draws,
// 1000 ± 120 hits are expected.
TEST(FaultDecider, ProbabilityIsReproducibleFromTheSeed) {
    const FaultPlan plan{42, 0, {{Fault::BadCrc, 0.25, 0, 0}}};
    FaultDecider first(plan), second(plan), other({43, 0, plan.Rules});
    const auto a = Hits(first, 4000);
    EXPECT_EQ(a, Hits(second, 4000));
    EXPECT_NE(a, Hits(other, 4000));
    EXPECT_NEAR(static_cast<double>(a.size()) / 4000.0, 0.25, 0.03);
}

// Trace with every=2 and every=3: 1 none, 2 NoReply, 3 Garbage, 4 NoReply, 5 none, 6 both match.
TEST(FaultDecider, FirstMatchingRuleWins) {
    FaultDecider decider({1, 0, {{Fault::NoReply, 0, 0, 2}, {Fault::Garbage, 0, 0, 3}}});
    EXPECT_EQ(decider.Decide(false), std::nullopt);
    EXPECT_EQ(decider.Decide(false), Fault::NoReply);
    EXPECT_EQ(decider.Decide(false), Fault::Garbage);
    EXPECT_EQ(decider.Decide(false), Fault::NoReply);
    EXPECT_EQ(decider.Decide(false), std::nullopt);
    EXPECT_EQ(decider.Decide(false), Fault::NoReply);  // 6: both match, the first wins
}

// at=2 counts only calls with configWrite true, so the refusal comes on the fourth call, the
// second configuration write.
TEST(FaultDecider, RefusedWritesCountConfigurationWritesOnly) {
    FaultDecider decider({1, 0, {{Fault::RefuseConfigWrite, 0, 2, 0}}});
    EXPECT_EQ(decider.Decide(false), std::nullopt);
    EXPECT_EQ(decider.Decide(true), std::nullopt);
    EXPECT_EQ(decider.Decide(false), std::nullopt);
    EXPECT_EQ(decider.Decide(true), Fault::RefuseConfigWrite);
}

// From 40 to 640 ms spans four doublings. log2(ms/40) puts each draw in bucket 0–3, with 640
// clamped from 4 into 3. Each bucket expects 1000 ± 200 draws.
TEST(FaultDecider, DelaysSpreadEvenlyOnALogarithmicScale) {
    FaultDecider fixed({1, 250, {}});
    EXPECT_EQ(fixed.NextDelayMs(), 250u);
    FaultDecider spread({5, 40, {}, 640});  // four doublings
    std::array<int, 4> perDoubling{};
    constexpr int kDraws = 4000;
    for (int i = 0; i < kDraws; ++i) {
        const unsigned ms = spread.NextDelayMs();
        ASSERT_GE(ms, 40u);
        ASSERT_LE(ms, 640u);
        ++perDoubling[std::min<std::size_t>(3, static_cast<std::size_t>(std::log2(ms / 40.0)))];
    }
    for (const int count : perDoubling) EXPECT_NEAR(count, kDraws / 4, kDraws / 20);
}

// --- Wire shapes ---------------------------------------------------------------

const zkwire::Frame kReply{5, 0, 3, 0, 0x10, 0x20, 0x30, 0x03};

// Fixes the sequence at 0x1234; previous is the packet sent before this one.
WireReply Shape(Protocol protocol, std::optional<Fault> fault, const Bytes& previous = {}) {
    ExchangeOutcome outcome;
    outcome.Reply = kReply;
    outcome.Fault = fault;
    return ShapeReply(protocol, outcome, 0x1234, previous, 7);
}

// Modbus wraps the frame after a four-byte header starting with address 5 and ends it with a
// matching CRC. The datagram carries the sequence 0x1234.
TEST(ReplyShaping, CleanRepliesInEachProtocol) {
    const auto serial = Shape(Protocol::Trelbus, std::nullopt);
    ASSERT_EQ(serial.Packets.size(), 1u);
    EXPECT_EQ(zkwire::DecodeSerialFrame(serial.Packets[0]), kReply);

    const auto modbus = Shape(Protocol::Modbus, std::nullopt).Packets.at(0);
    ASSERT_EQ(modbus.size(), zkwire::kModbusFrameSize);
    EXPECT_EQ((Bytes{modbus[0], modbus[1], modbus[2], modbus[3]}), (Bytes{5, 69, 0, 8}));
    EXPECT_TRUE(zkwire::CrcMatches(modbus));
    EXPECT_TRUE(std::equal(kReply.begin(), kReply.end(), modbus.begin() + 4));

    const auto datagram =
        zkwire::DecodeDatagram(Shape(Protocol::Datagram, std::nullopt).Packets.at(0));
    ASSERT_TRUE(datagram);
    EXPECT_EQ(datagram->Sequence, 0x1234);
    EXPECT_EQ(datagram->Frame, kReply);
}

// The same faults are checked for serial and Modbus, with frame sizes taken from the wire format.
TEST(ReplyShaping, SerialFaults) {
    for (const Protocol protocol : {Protocol::Trelbus, Protocol::Modbus}) {
        const std::size_t size =
            protocol == Protocol::Trelbus ? zkwire::kSerialFrameSize : zkwire::kModbusFrameSize;
        const Bytes clean = Shape(protocol, std::nullopt).Packets.at(0);

        EXPECT_TRUE(Shape(protocol, Fault::NoReply).Packets.empty());

        const auto delayed = Shape(protocol, Fault::DelayedReply);
        EXPECT_TRUE(delayed.Delayed);
        EXPECT_EQ(delayed.Packets.at(0), clean);

        const Bytes badCrc = Shape(protocol, Fault::BadCrc).Packets.at(0);
        ASSERT_EQ(badCrc.size(), size);
        EXPECT_FALSE(zkwire::CrcMatches(badCrc));
        // BadCrc changes only the last two bytes.
        EXPECT_TRUE(std::equal(clean.begin(), clean.end() - 2, badCrc.begin()));

        EXPECT_EQ(Shape(protocol, Fault::TruncatedFrame).Packets.at(0),
                  Bytes(clean.begin(), clean.begin() + size / 2));

        const Bytes garbage = Shape(protocol, Fault::Garbage).Packets.at(0);
        EXPECT_EQ(garbage.size(), size);
        EXPECT_FALSE(zkwire::CrcMatches(garbage));

        // WrongAddress moves address 5 to 6 and recomputes the CRC. In Modbus the copied frame at
        // offset 4 changes too.
        const Bytes other = Shape(protocol, Fault::WrongAddress).Packets.at(0);
        EXPECT_TRUE(zkwire::CrcMatches(other));
        EXPECT_EQ(other[0], 6);
        if (protocol == Protocol::Modbus) {
            EXPECT_EQ(other[4], 6);
        }

        const Bytes previous{1, 2, 3};
        const auto duplicate = Shape(protocol, Fault::LateDuplicate, previous);
        // LateDuplicate sends the previous packet before the clean one, or the clean one twice
        // when there is none. SecondReply ignores previous.
        EXPECT_EQ(duplicate.Packets, (std::vector<Bytes>{previous, clean}));
        EXPECT_EQ(Shape(protocol, Fault::LateDuplicate).Packets,
                  (std::vector<Bytes>{clean, clean}));
        EXPECT_EQ(Shape(protocol, Fault::SecondReply, previous).Packets,
                  (std::vector<Bytes>{clean, clean}));

        // RefuseConfigWrite leaves the bytes unchanged at this stage.
        EXPECT_EQ(Shape(protocol, Fault::RefuseConfigWrite).Packets.at(0), clean);
    }
    const Bytes exception = Shape(Protocol::Modbus, Fault::ModbusException).Packets.at(0);
    EXPECT_EQ(exception.size(), zkwire::kModbusExceptionSize);
    // Only Modbus has an exception reply; the serial protocol sends nothing for it.
    EXPECT_EQ((Bytes{exception[0], exception[1], exception[2]}), (Bytes{5, 0xC5, 4}));
    EXPECT_TRUE(zkwire::CrcMatches(exception));
    EXPECT_TRUE(Shape(Protocol::Trelbus, Fault::ModbusException).Packets.empty());
}

TEST(ReplyShaping, DatagramFaults) {
    const Bytes clean = Shape(Protocol::Datagram, std::nullopt).Packets.at(0);
    for (const Fault fault : {Fault::BadCrc, Fault::Garbage}) {
        const Bytes wrong = Shape(Protocol::Datagram, fault).Packets.at(0);
        // BadCrc and Garbage are both detected by the datagram's size rather than a checksum.
        EXPECT_NE(wrong.size(), zkwire::kDatagramSize);
    }
    EXPECT_EQ(Shape(Protocol::Datagram, Fault::TruncatedFrame).Packets.at(0).size(),
              zkwire::kDatagramSize / 2);
    EXPECT_EQ(zkwire::DecodeDatagram(Shape(Protocol::Datagram, Fault::WrongAddress).Packets.at(0))
                  ->Frame[0],
              6);
    EXPECT_TRUE(Shape(Protocol::Datagram, Fault::ModbusException).Packets.empty());
    // A datagram with sequence 0x1233 stands for the earlier reply that LateDuplicate sends before
    // the current one.
    const auto encoded = zkwire::EncodeDatagram({0x1233, kReply});
    const Bytes old(encoded.begin(), encoded.end());
    EXPECT_EQ(Shape(Protocol::Datagram, Fault::LateDuplicate, old).Packets,
              (std::vector<Bytes>{old, clean}));
    EXPECT_EQ(Shape(Protocol::Datagram, Fault::SecondReply, old).Packets,
              (std::vector<Bytes>{clean, clean}));
}

}  // namespace
}  // namespace zksim

/*
 * Tests SerialFramer, which buffers bytes given to Feed and hands back one complete request per
 * Next call. Each request is flagged as Modbus or not. HasPartial reports bytes left over, and
 * Silence discards them, so one bad or endless frame cannot block the request that follows it.
 */
#include <gtest/gtest.h>

#include "SerialFramer.h"
#include "WireClient.h"

namespace zksim {
namespace {

using zksimtest::Bytes;

// Address 5 and command 102.
const zkwire::Frame kFrame{5, 102, 0, 0, 63, 63, 0, 0};

// Calls Next until it returns nothing, collecting every request completed so far.
std::vector<SerialRequest> Drain(SerialFramer& framer) {
    std::vector<SerialRequest> requests;
    while (auto request = framer.Next()) requests.push_back(*request);
    return requests;
}

TEST(SerialFramer, TellsTheProtocolsApartAndAcceptsPieces) {
    SerialFramer framer;
    Bytes stream = zksimtest::TrelbusRequest(kFrame);
    const Bytes modbus = zksimtest::ModbusRequest(5, kFrame);
    stream.insert(stream.end(), modbus.begin(), modbus.end());
    std::vector<SerialRequest> requests;
    // Fed one byte at a time, so neither frame is ever whole within a single Feed.
    for (std::uint8_t byte : stream) {  // one byte at a time
        framer.Feed(std::span(&byte, 1));
        for (const auto& r : Drain(framer)) requests.push_back(r);
    }
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[0].Modbus);
    EXPECT_TRUE(requests[1].Modbus);
    EXPECT_EQ(requests[0].Frame, kFrame);
    EXPECT_EQ(requests[1].Frame, kFrame);
    EXPECT_FALSE(framer.HasPartial());
}

TEST(SerialFramer, ModbusSlaveAddressDecides) {
    SerialFramer framer;
    framer.Feed(zksimtest::ModbusRequest(9, kFrame));
    const auto request = framer.Next();
    ASSERT_TRUE(request);
    // The frame's address byte comes from the Modbus slave address, 9, not from the 5 inside
    // kFrame.
    EXPECT_EQ(request->Frame[0], 9);
}

TEST(SerialFramer, BadCrcAndWrongByteCountAreDiscarded) {
    SerialFramer framer;
    Bytes bad = zksimtest::TrelbusRequest(kFrame);
    // Flipping one bit spoils the frame, and no partial frame is left behind.
    bad[9] ^= 1;
    framer.Feed(bad);
    EXPECT_TRUE(Drain(framer).empty());
    EXPECT_FALSE(framer.HasPartial());

    // The count byte says 9, but the eight frame bytes follow, so the otherwise valid frame is
    // rejected.
    Bytes pdu{5, 69, 0, 9};
    pdu.insert(pdu.end(), kFrame.begin(), kFrame.end());
    framer.Feed(zkwire::AppendCrc(pdu));
    EXPECT_TRUE(Drain(framer).empty());

    framer.Feed(zksimtest::TrelbusRequest(kFrame));
    // A valid request after the rejects is parsed normally.
    EXPECT_EQ(Drain(framer).size(), 1u);
}

TEST(SerialFramer, SilenceDropsAPartialFrame) {
    SerialFramer framer;
    framer.Feed(Bytes{1, 2, 3});
    EXPECT_TRUE(framer.HasPartial());
    framer.Silence();
    framer.Feed(zksimtest::TrelbusRequest(kFrame));
    EXPECT_EQ(Drain(framer).size(), 1u);
}

TEST(SerialFramer, FloodIsBounded) {
    SerialFramer framer;
    const Bytes flood(1000, 69);  // looks like Modbus, never completes a valid frame
    framer.Feed(flood);
    EXPECT_TRUE(Drain(framer).empty());
    // After the flood yields nothing, Silence empties the buffer so that the next request parses.
    framer.Silence();
    framer.Feed(zksimtest::TrelbusRequest(kFrame));
    EXPECT_EQ(Drain(framer).size(), 1u);
}

}  // namespace
}  // namespace zksim

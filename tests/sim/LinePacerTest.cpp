/*
 * Tests LinePacer, which times a simulated serial line in character times. Receive queues incoming
 * bytes, TakeRequests returns the requests whose completion time has passed by the given moment,
 * Send and TakeOutput pace the replies, and NextDue says when the pacer next needs to be looked
 * at. Every test uses one character per millisecond, so a time written in characters equals
 * milliseconds after kT0.
 */
#include <gtest/gtest.h>

#include "LinePacer.h"
#include "WireClient.h"
#include "protocol/CommandSet.h"

namespace zksim {
namespace {

using zksimtest::Bytes;
using zksimtest::MakeFrame;

// One character per millisecond keeps the arithmetic readable.
constexpr std::chrono::nanoseconds kChar = std::chrono::milliseconds(1);
// A base time away from the clock's zero. Every test time is an offset in characters from here.
const SimClock::time_point kT0{std::chrono::seconds(100)};
const zkwire::Frame kFrame = MakeFrame(1, zk::cmdReadConfig, 0, 63, 63);

// Turns a position in characters into a clock time. For example, At(9.9) is kT0 plus 9.9 ms, cast
// to nanoseconds so that fractions survive.
SimClock::time_point At(double characters) {
    return kT0 + std::chrono::duration_cast<std::chrono::nanoseconds>(characters * kChar);
}

class Line : public testing::Test {
protected:
    void Receive(const Bytes& bytes, double at) { pacer.Receive(bytes, kChar, At(at)); }
    // The times, in characters from kT0, at which requests were complete, when
    // the line is served at each of `times`.
    std::vector<double> CompleteWhenServedAt(std::initializer_list<double> times) {
        // Serves the line at each time in order and converts each Complete back into characters. A
        // request complete at kT0 + 10 ms gives 10.
        std::vector<double> complete;
        for (const double t : times)
            for (const PacedRequest& r : pacer.TakeRequests(At(t)))
                complete.push_back(std::chrono::duration<double>(r.Complete - kT0) / kChar);
        return complete;
    }

    // A default PacedLine, whose turnaround is three characters (see the last test).
    LinePacer pacer{PacedLine{}};
};

TEST_F(Line, ATrelbusRequestIsCompleteWithItsTenthCharacter) {
    Receive(zksimtest::TrelbusRequest(kFrame), 0);
    // The pacer first wants attention when the first character has arrived.
    EXPECT_EQ(pacer.NextDue(), At(1));
    // Serving before the tenth character, even at 9.9, yields nothing.
    EXPECT_EQ(CompleteWhenServedAt({1, 5, 9.9}), std::vector<double>{});
    // Completion is reported at the tenth character's time.
    EXPECT_EQ(CompleteWhenServedAt({10}), std::vector<double>{10});
    EXPECT_EQ(pacer.NextDue(), std::nullopt);
}

TEST_F(Line, PiecesReadCloseTogetherQueueBehindEachOther) {
    const Bytes request = zksimtest::TrelbusRequest(kFrame);
    Receive(Bytes(request.begin(), request.begin() + 4), 0);
    // The second piece is read at 1, while the first four characters still occupy the line until
    // 4. It queues behind them, and the request still completes at 10.
    Receive(Bytes(request.begin() + 4, request.end()), 1);
    EXPECT_EQ(CompleteWhenServedAt({9.9, 10}), std::vector<double>{10});
}

TEST_F(Line, AModbusRequestIsCompleteAfterTheSilenceThatEndsIt) {
    Receive(zksimtest::ModbusRequest(1, kFrame), 0);
    // A Modbus frame ends only after 3.5 characters of silence. Its bytes end at 14, so it is
    // complete at 17.5, and 17.4 is too early.
    EXPECT_EQ(CompleteWhenServedAt({14, 17.4}), std::vector<double>{});
    EXPECT_EQ(CompleteWhenServedAt({17.5}), std::vector<double>{17.5});
}

TEST_F(Line, AModbusFrameThatGoesOnIsNoRequest) {
    Receive(zksimtest::ModbusRequest(1, kFrame), 0);
    Receive(Bytes{0x55}, 16);  // within the silence
    EXPECT_EQ(CompleteWhenServedAt({17, 20, 30}), std::vector<double>{});
    // This arrives long after the broken frame, so a new frame starts: 30 + 14 + 3.5 = 47.5.
    Receive(zksimtest::ModbusRequest(1, kFrame), 30);  // after a silence: a new frame
    EXPECT_EQ(CompleteWhenServedAt({47.5}), std::vector<double>{47.5});
}

TEST_F(Line, AModbusRequestMustBeginAfterTheSilenceBehindTheReply) {
    const Bytes reply(14, 0xAA);
    pacer.Send(reply, kChar, At(0));
    // The 14-byte reply sent at 0 has fully left the line by 14.
    EXPECT_EQ(pacer.TakeOutput(At(14)).size(), 14u);
    Receive(zksimtest::ModbusRequest(1, kFrame), 16);  // 2 characters after the reply
    // The request began 2 characters after the reply, fewer than the 3.5 needed, so it is not
    // taken.
    EXPECT_EQ(CompleteWhenServedAt({40}), std::vector<double>{});
    Receive(zksimtest::ModbusRequest(1, kFrame), 50);
    // A start at 50 gives 50 + 14 + 3.5 = 67.5.
    EXPECT_EQ(CompleteWhenServedAt({67.5}), std::vector<double>{67.5});
    // A Trelbus request needs no silence before it.
    pacer.Send(reply, kChar, At(68));
    // The reply sent at 68 is out by 82. A Trelbus request starting right then completes ten
    // characters later, at 92.
    EXPECT_EQ(pacer.TakeOutput(At(82)).size(), 14u);
    Receive(zksimtest::TrelbusRequest(kFrame), 82);
    EXPECT_EQ(CompleteWhenServedAt({92}), std::vector<double>{92});
}

TEST_F(Line, APartialFrameIsDroppedAfterASilence) {
    const Bytes request = zksimtest::TrelbusRequest(kFrame);
    Receive(Bytes(request.begin(), request.begin() + 5), 0);
    EXPECT_EQ(pacer.NextDue(), At(1));
    EXPECT_EQ(CompleteWhenServedAt({5}), std::vector<double>{});
    // The 5 bytes ended at 5, so the partial frame is due to be dropped after 3.5 characters of
    // silence, at 8.5.
    EXPECT_EQ(pacer.NextDue(), At(8.5));
    Receive(request, 20);
    // The later full request is not joined to the dropped bytes.
    EXPECT_EQ(CompleteWhenServedAt({30}), std::vector<double>{30});
}

TEST_F(Line, RepliesGoOutOneCharacterTimeApartAndQueue) {
    pacer.Send(Bytes{1, 2, 3}, kChar, At(10));
    pacer.Send(Bytes{4, 5}, kChar, At(11));  // the line is busy until 13
    // The first byte of the first reply goes out one character after it was sent.
    EXPECT_EQ(pacer.NextDue(), At(11));
    EXPECT_TRUE(pacer.TakeOutput(At(10.9)).empty());
    EXPECT_EQ(pacer.TakeOutput(At(11)), Bytes{1});
    // Bytes leave at 11, 12, 13, 14 and 15, so serving at 14.5 takes the three bytes that were due
    // at 12, 13 and 14.
    EXPECT_EQ(pacer.TakeOutput(At(14.5)), (Bytes{2, 3, 4}));
    EXPECT_EQ(pacer.TakeOutput(At(15)), Bytes{5});
    EXPECT_EQ(pacer.NextDue(), std::nullopt);
}

TEST_F(Line, TurnaroundIsThreeCharactersUnlessSet) {
    EXPECT_EQ(pacer.Turnaround(kChar), 3 * kChar);
    PacedLine slow;
    slow.Turnaround = std::chrono::milliseconds(20);
    // A turnaround that is set is used as given, whatever the character time.
    EXPECT_EQ(LinePacer(slow).Turnaround(kChar), std::chrono::milliseconds(20));
}

}  // namespace
}  // namespace zksim

// The serial libraries' reply time-outs against a line that keeps a real
// line's timing, at every speed of the BaudCode table: a module that answers
// at once is never timed out, and a silent one costs no more than the stated
// time-out. Margins are generous; what is checked is which side of the
// time-out an exchange falls on, not how fast it is.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "LibraryCodes.h"
#include "SimulatorSession.h"
#include "comm/LineSettings.h"
#include "protocol/BaudCode.h"
#include "protocol/CommandSet.h"
#include "protocol/ConfigMap.h"
#include "protocol/InterfaceKind.h"
#include "protocol/InterfaceTraits.h"
#include "protocol/WireFormat.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

constexpr std::uint8_t kSilentAddress = 99;  // no module there
// What a scheduler may add to an exchange that gave up.
constexpr auto kLateness = milliseconds(30);

struct LineCase {
    std::string Library;
    zk::InterfaceKind Kind;
    std::uint32_t Baud;
    friend void PrintTo(const LineCase& c, std::ostream* out) {
        *out << c.Library << "_" << c.Baud;
    }
};

std::vector<LineCase> AllSpeeds() {
    std::vector<LineCase> cases;
    for (const auto& [library, kind] : {std::pair{"ZKCOM", zk::ikCom}, {"ZKMCOM", zk::ikModbusCom}})
        for (const std::uint32_t baud : zk::kBaudCodeSpeeds) cases.push_back({library, kind, baud});
    return cases;
}

zke2e::Interface Via(const LineCase& c) {
    zke2e::Interface via;
    via.Name = c.Library;
    via.Kind = c.Kind;
    return via;
}

// The line as the tool sets it up: even parity, two stop bits.
nanoseconds Character(std::uint32_t baud) { return zkwire::CharacterTime(baud, true, 2); }

class PacedLineTimeOut : public testing::TestWithParam<LineCase> {
protected:
    PacedLineTimeOut() : session(zke2e::PacedLineOptions(GetParam().Baud)) {}

    void SetUp() override {
        ASSERT_TRUE(session.Running()) << session.StartError();
        ASSERT_EQ(session.Connect(Via(GetParam()), TimeoutMs(), GetParam().Baud), 0u);
    }

    std::uint32_t TimeoutMs() const {
        return zk::ReplyTimeoutFor(zk::IndexFromBaud(GetParam().Baud));
    }

    // What a silent module costs: ZKCOM waits 100 ms and 30 characters from
    // the start of the request; ZKMCOM sends its 14 characters and waits the
    // time-out given to SetConfig, after keeping the silence before the
    // request (`withSilence`).
    nanoseconds TimeOut(bool withSilence) const {
        const nanoseconds c = Character(GetParam().Baud);
        if (zk::IsModbusInterface(GetParam().Kind))
            return (withSilence ? zkwire::FrameSilence(c) : nanoseconds::zero()) +
                   c * zkwire::kModbusFrameSize + milliseconds(TimeoutMs());
        return milliseconds(100) + 30 * c;
    }

    zke2e::Reply Read(std::uint8_t address) {
        return session.Command(zk::cmdReadConfig, 0, zk::ReadConfigData(zk::cfgModuleAddress),
                               address);
    }

    zke2e::SimulatorSession session;
};

TEST_P(PacedLineTimeOut, AnAnsweringModuleIsNeverTimedOutAndEachSilentOneCostsTheTimeOut) {
    const zke2e::Reply first = Read(zke2e::kModule);
    EXPECT_EQ(first.Status, zkdrv::kOk) << session.Text(first.Status);
    EXPECT_EQ(zk::ConfigValueOf(first.Data), zke2e::kModule);

    // The first one after the module's reply; the second after a time-out
    // with nothing on the line, which has kept the silence already (a search
    // asks one silent address after another).
    for (int silentInARow = 0; silentInARow < 2; ++silentInARow) {
        SCOPED_TRACE(silentInARow);
        const auto asked = Clock::now();
        const zke2e::Reply silent = Read(kSilentAddress);
        const auto cost = Clock::now() - asked;
        EXPECT_EQ(silent.Status, zkdrv::kReplyTimeout) << session.Text(silent.Status);
        EXPECT_GE(cost, TimeOut(false)) << "gave up before the time-out";
        EXPECT_LE(cost, TimeOut(silentInARow == 0) + kLateness)
            << std::chrono::duration<double, std::milli>(cost).count() << " ms";
    }

    const zke2e::Reply after = Read(zke2e::kModule);
    EXPECT_EQ(after.Status, zkdrv::kOk) << session.Text(after.Status);
}

INSTANTIATE_TEST_SUITE_P(EveryBaudCode, PacedLineTimeOut, testing::ValuesIn(AllSpeeds()),
                         [](const auto& p) {
                             return p.param.Library + "_" + std::to_string(p.param.Baud);
                         });

// As on a real line, where the request takes its characters' time to leave:
// a module slow to answer, whose reply ends within the time-out after the
// end of the request but not after its start, is answered.
TEST(PacedLineModbusTimeOut, CountsFromTheEndOfTheRequest) {
    constexpr std::uint32_t kBaud = 600;
    constexpr auto kTimeout = milliseconds(1000);
    const nanoseconds c = Character(kBaud);
    const nanoseconds replyEnd = milliseconds(850);  // after the end of the request
    zksim::SimulatorOptions options = zke2e::PacedLineOptions(kBaud);
    options.PacedLines[0].Turnaround =
        replyEnd - zkwire::FrameSilence(c) - c * zkwire::kModbusFrameSize;
    ASSERT_GT(c * zkwire::kModbusFrameSize + replyEnd, kTimeout) << "no case";
    zke2e::SimulatorSession session(options);
    ASSERT_TRUE(session.Running()) << session.StartError();
    ASSERT_EQ(session.Connect(Via({"ZKMCOM", zk::ikModbusCom, kBaud}),
                              static_cast<std::uint32_t>(kTimeout.count()), kBaud),
              0u);
    const zke2e::Reply reply = session.Command(zk::cmdIdentify, 0);
    EXPECT_EQ(reply.Status, zkdrv::kOk) << session.Text(reply.Status);
}

// A reply that is still coming in when its exchange gives up is read to its
// end, and the next request keeps the silence after it: the next exchange is
// answered (on the Modbus line a request sooner than that is not understood;
// on either line the rest of the old reply would spoil the new one).
TEST(PacedLineLateReply, AReplyUnderWayAtTheTimeOutIsWaitedOut) {
    constexpr std::uint32_t kBaud = 1200;  // 10 ms a character
    constexpr std::uint32_t kModbusTimeoutMs = 300;
    struct Case {
        LineCase Line;
        // Held back so that the reply begins half its length (50 and 70 ms)
        // before the time-out, room for a late scheduler either way: ZKCOM
        // gives up 400 ms after the start of its request, whose 10 characters
        // and the turnaround of 3 take 130 ms; ZKMCOM 300 ms after the end of
        // its 14, whose reply leaves 3.5 + 3 characters after it.
        unsigned DelayMs;
    };
    for (const Case& c :
         {Case{{"ZKCOM", zk::ikCom, kBaud}, 220}, Case{{"ZKMCOM", zk::ikModbusCom, kBaud}, 165}}) {
        SCOPED_TRACE(c.Line.Library);
        zke2e::SimulatorSession session(zke2e::PacedLineOptions(kBaud));
        ASSERT_TRUE(session.Running()) << session.StartError();
        ASSERT_EQ(session.Connect(Via(c.Line), kModbusTimeoutMs, kBaud), 0u);
        zksim::FaultPlan plan;
        plan.DelayMs = c.DelayMs;
        plan.Rules = {{zksim::Fault::DelayedReply, 0.0, 1, 0}};
        session.Sim().SetFaults(plan);

        const zke2e::Reply cut = session.Command(zk::cmdIdentify, 0);
        EXPECT_EQ(cut.Status, zkdrv::kShortReply) << session.Text(cut.Status);
        const zke2e::Reply next = session.Command(zk::cmdIdentify, 1);
        EXPECT_EQ(next.Status, zkdrv::kOk) << session.Text(next.Status);
    }
}

// A Modbus request must begin 3.5 characters after the line's last traffic,
// also the first one of a new connection: the line may have just carried the
// last reply of the one before.
TEST(PacedLineReconnection, TheFirstRequestOfANewConnectionKeepsTheSilence) {
    constexpr std::uint32_t kBaud = 9600;
    zke2e::SimulatorSession session(zke2e::PacedLineOptions(kBaud));
    ASSERT_TRUE(session.Running()) << session.StartError();
    for (const LineCase& c :
         {LineCase{"ZKCOM", zk::ikCom, kBaud}, {"ZKMCOM", zk::ikModbusCom, kBaud}})
        for (int connection = 0; connection < 3; ++connection) {
            ASSERT_EQ(session.Connect(Via(c), 500, kBaud), 0u);
            const zke2e::Reply reply = session.Command(zk::cmdIdentify, 0);
            EXPECT_EQ(reply.Status, zkdrv::kOk)
                << c.Library << " connection " << connection << ": " << session.Text(reply.Status);
            ASSERT_EQ(session.Close(), 0u);
        }
}

}  // namespace

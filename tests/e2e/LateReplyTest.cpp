// A reply that comes after its exchange has timed out must never be taken for
// the answer to a later request: configuration reads and writes of varying
// cells, with replies held back from just past the time-out to ten times it,
// through the real serial libraries and the tool's ModuleCommand.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "SimulatorSession.h"
#include "protocol/BaudCode.h"
#include "protocol/CommandSet.h"
#include "protocol/InterfaceKind.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr auto kSoak = milliseconds(2500);
constexpr double kLateShare = 0.05;
constexpr unsigned kLateUpToTimes = 10;
constexpr std::uint16_t kFirstCell = 0x100;  // page 1: no cell there means anything to the module
constexpr unsigned kCells = 64;
constexpr std::uint32_t kModbusTimeoutMs = 100;

struct SoakCase {
    std::string Name;
    zk::InterfaceKind Kind;
    std::uint32_t Baud;
    // A line that keeps a real line's timing: late replies arrive character
    // by character and may be under way when the next request goes out.
    bool Paced;
    // When a reply is late for sure, counted from when it would have left.
    unsigned LateFromMs;
    friend void PrintTo(const SoakCase& c, std::ostream* out) { *out << c.Name; }
};

// ZKCOM waits 100 ms and 30 characters from the request; ZKMCOM its
// SetConfig time-out from the end of the 14-character request.
const std::vector<SoakCase> kCases = {
    {"ComPort", zk::ikCom, 9600, false, 140},
    {"ModbusCom", zk::ikModbusCom, 9600, false, 120},
    {"ComPortPaced", zk::ikCom, 115200, true, 103},
    {"ModbusComPaced", zk::ikModbusCom, 115200, true, 100},
};

zksim::SimulatorOptions OptionsFor(const SoakCase& c) {
    zksim::SimulatorOptions options = zke2e::DefaultOptions();
    options.Udp = false;
    options.Cards = false;
    options.Modules[0].BaudCode = *zk::BaudCodeOf(c.Baud);
    if (c.Paced) {
        zksim::PacedLine line;
        line.ComPort = zke2e::kComPort;
        options.PacedLines = {line};
    }
    return options;
}

class LateReplies : public testing::TestWithParam<SoakCase> {
protected:
    LateReplies() : session(OptionsFor(GetParam())) {}

    void SetUp() override {
        ASSERT_TRUE(session.Running()) << session.StartError();
        zke2e::Interface via;
        via.Name = GetParam().Name;
        via.Kind = GetParam().Kind;
        ASSERT_EQ(session.Connect(via, kModbusTimeoutMs, GetParam().Baud), 0u);
    }

    zke2e::Reply Read(std::uint16_t cell) {
        return session.Command(zk::cmdReadConfig, zk::ConfigPage(cell), zk::ReadConfigData(cell));
    }
    zke2e::Reply Write(std::uint16_t cell, std::uint8_t value) {
        return session.Command(zk::cmdWriteConfig, zk::ConfigPage(cell),
                               zk::WriteConfigData(cell, value));
    }
    std::uint8_t Truth(std::uint16_t cell) {
        return session.Sim().ConfigByte(zke2e::kModule, cell).value_or(0);
    }

    zke2e::SimulatorSession session;
};

TEST_P(LateReplies, AreNeverTakenForTheAnswerToALaterRequest) {
    // Different values in every cell, so that another cell's answer shows.
    for (unsigned i = 0; i < kCells; ++i) {
        const auto cell = static_cast<std::uint16_t>(kFirstCell + i);
        ASSERT_EQ(Write(cell, static_cast<std::uint8_t>(i ^ 0xA5)).Status, 0);
    }
    zksim::FaultPlan plan;
    plan.Seed = 3;
    plan.DelayMs = GetParam().LateFromMs;
    plan.DelayUpToMs = GetParam().LateFromMs * kLateUpToTimes;
    plan.Rules = {{zksim::Fault::DelayedReply, kLateShare, 0, 0}};
    session.Sim().SetFaults(plan);

    // A cell whose exchange failed may still get its late reply; asking it
    // the same again before that has come is what no check can tell apart.
    std::map<std::uint16_t, Clock::time_point> awaitingLateReply;
    const auto lateReplyWindow = milliseconds(plan.DelayUpToMs + 200);
    std::mt19937 random(17);
    int exchanges = 0, failed = 0;
    std::vector<std::string> wrong;
    const auto end = Clock::now() + kSoak;
    while (Clock::now() < end) {
        std::uint16_t cell = 0;
        do {
            cell = static_cast<std::uint16_t>(kFirstCell + random() % kCells);
        } while (awaitingLateReply.contains(cell) && awaitingLateReply[cell] > Clock::now());
        const bool write = random() % 3 == 0;
        const auto value = static_cast<std::uint8_t>(random());
        const zke2e::Reply reply = write ? Write(cell, value) : Read(cell);
        ++exchanges;
        if (reply.Status != 0) {
            ++failed;
            awaitingLateReply[cell] = Clock::now() + lateReplyWindow;
            continue;
        }
        const std::string what = (write ? "write " : "read ") + std::to_string(cell);
        const auto low = static_cast<std::uint8_t>(cell & 0xFF);
        if (reply.Data.D2 != low || reply.Data.D3 != low)
            wrong.push_back(what + ": reply for cell " + std::to_string(reply.Data.D2));
        else if (write && reply.Data.D4 != value)
            wrong.push_back(what + ": acknowledged " + std::to_string(reply.Data.D4) + " for " +
                            std::to_string(value));
        else if (!write && reply.Data.D4 != Truth(cell))
            wrong.push_back(what + ": " + std::to_string(reply.Data.D4) + ", the cell holds " +
                            std::to_string(Truth(cell)));
    }
    RecordProperty("exchanges", exchanges);
    RecordProperty("failed", failed);
    for (const std::string& w : wrong) ADD_FAILURE() << w;
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " wrong values in " << exchanges << " exchanges";
    // Enough late replies to have met later requests.
    EXPECT_GE(failed, 8) << "in " << exchanges << " exchanges";
}

INSTANTIATE_TEST_SUITE_P(SerialLines, LateReplies, testing::ValuesIn(kCases),
                         [](const auto& p) { return p.param.Name; });

}  // namespace

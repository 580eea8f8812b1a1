/*
 * Checks the process trace ring against real exchanges on every interface. Each connection opens,
 * configures, gets one answered exchange and one that runs into a simulated silence, then closes.
 * Exactly five records must follow the mark, in that order, each carrying the caller's name and
 * the interface name, with times that do not overlap. A second test opens a library from an empty
 * folder and checks that the single Open record holds the load failure's code and text. Records
 * are read by sequence number from a mark taken just before the calls, so tracing from earlier
 * tests is left out.
 */
#include <gtest/gtest.h>

#include <vector>

#include "LibraryCodes.h"
#include "SimulatorSession.h"
#include "TempFolder.h"
#include "comm/InterfaceNames.h"
#include "comm/ProcessTrace.h"
#include "protocol/CommandSet.h"
#include "protocol/InterfaceKind.h"

namespace {

using zk::TraceOperation;
using zk::TraceRecord;
using zke2e::Interface;

// This one value is both the LAN converter's block time-out and the Modbus reply time-out, since
// Connect passes it to both. Keeping it short keeps the silent exchange short.
constexpr std::uint32_t kTimeoutMs = 200;

// The records made since the mark.
std::vector<TraceRecord> RecordsSince(std::uint64_t mark) {
    std::vector<TraceRecord> records;
    const zk::TraceRing& ring = *zk::ProcessTraceRing();
    TraceRecord r;
    // Every sequence number claimed since the mark is read. A read that is not Ok fails the test,
    // but its record is still appended, so the size checks that follow see it.
    for (std::uint64_t s = mark; s < ring.Claimed(); ++s) {
        EXPECT_EQ(ring.Read(s, r), zk::TraceRing::ReadResult::Ok) << s;
        records.push_back(r);
    }
    return records;
}

// The request as it goes to the library: the frame, behind the Modbus header
// on the Modbus interface.
std::vector<std::uint8_t> IdentifyRequest(unsigned kind, std::uint8_t part) {
    // The eight-byte frame holds the module address first and the requested part in the third
    // byte; the rest is zero.
    std::vector<std::uint8_t> frame = {zke2e::kModule, 200, part, 0, 0, 0, 0, 0};
    // On the Modbus interface four header bytes, starting with the module address, go in front of
    // the same frame.
    if (kind == zk::ikModbusCom) frame.insert(frame.begin(), {zke2e::kModule, 69, 0, 8});
    return frame;
}

std::vector<std::uint8_t> RequestOf(const TraceRecord& r) {
    // Only the first RequestSize bytes of the stored request count.
    return {r.Request.begin(), r.Request.begin() + r.RequestSize};
}

class TracedInterface : public testing::TestWithParam<Interface> {
protected:
    void SetUp() override {
        ASSERT_TRUE(session.Running()) << session.StartError();
        // Tracing is started in every test, and only once the simulator is known to be running.
        zk::StartTrace();
    }

    zke2e::SimulatorSession session;
};

TEST_P(TracedInterface, RecordsOpenSetUpExchangesFailuresByCodeAndCloseWithTheirCaller) {
    const Interface& via = GetParam();
    // Every record made while this scope lives must carry this caller name; the loop checks that
    // below.
    const zk::TraceCallerScope caller("Komunikace test");
    // The mark is taken before Connect, so the Open is the first record counted.
    const std::uint64_t mark = zk::ProcessTraceRing()->Claimed();

    ASSERT_EQ(session.Connect(via, kTimeoutMs), 0u);
    const zke2e::Reply ok = session.Command(zk::cmdIdentify, 0);
    ASSERT_EQ(ok.Status, 0) << session.Text(ok.Status);
    zksim::FaultPlan plan;
    plan.Rules = {{zksim::Fault::NoReply, 0.0, 1, 0}};  // the next exchange
    session.Sim().SetFaults(plan);
    const zke2e::Reply failed = session.Command(zk::cmdIdentify, 1);
    ASSERT_EQ(failed.Status, zkdrv::kReplyTimeout);
    ASSERT_EQ(session.Close(), 0u);

    const std::vector<TraceRecord> records = RecordsSince(mark);
    // Exactly five records: Open, Configure, the answered exchange, the unanswered one and Close.
    // Any extra traced call would fail here.
    ASSERT_EQ(records.size(), 5u);
    const std::vector<TraceOperation> operations = {
        TraceOperation::Open, TraceOperation::Configure, TraceOperation::Exchange,
        TraceOperation::Exchange, TraceOperation::Close};
    for (std::size_t i = 0; i < records.size(); ++i) {
        const TraceRecord& r = records[i];
        EXPECT_EQ(r.Operation, operations[i]) << i;
        EXPECT_EQ(r.Kind, via.Kind) << i;
        EXPECT_STREQ(r.Caller, "Komunikace test") << i;
        // rfind with position 0 is a prefix test: the record's line must begin with the
        // interface's name.
        EXPECT_EQ(std::string(r.Line).rfind(zk::InterfaceName(via.Kind), 0), 0u) << r.Line;
        EXPECT_LE(r.SendUs, r.ReceiveUs) << i;
        if (i > 0) {
            // Each record's send may not come before the previous record's receive, which proves
            // the calls were traced one after another.
            EXPECT_GE(r.SendUs, records[i - 1].ReceiveUs) << "one after another";
        }
    }
    EXPECT_EQ(records[0].Status, 0u);
    EXPECT_EQ(records[1].Status, 0u);
    // The Configure record's line must list its parameters with the " / " separator.
    EXPECT_NE(std::string(records[1].Line).find(" / "), std::string::npos)
        << "the set-up's parameters: " << records[1].Line;

    const TraceRecord& answered = records[2];
    EXPECT_EQ(answered.Status, 0u);
    EXPECT_EQ(answered.Text, zkdrv::LibraryCodeText(0));
    EXPECT_EQ(answered.Address, zke2e::kModule);
    EXPECT_EQ(answered.Command, zk::cmdIdentify);
    EXPECT_EQ(answered.Parameter, 0);
    EXPECT_EQ(RequestOf(answered), IdentifyRequest(via.Kind, 0));
    ASSERT_EQ(answered.ReplySize, 5u);
    // The reply is five bytes, and the four after the first must spell the identification text.
    EXPECT_EQ(std::string(answered.Reply.begin() + 1, answered.Reply.end()), "ZK-4");

    const TraceRecord& unanswered = records[3];
    EXPECT_EQ(unanswered.Status, zkdrv::kReplyTimeout);
    EXPECT_EQ(unanswered.Text, zkdrv::LibraryCodeText(zkdrv::kReplyTimeout));
    EXPECT_EQ(unanswered.Parameter, 1);
    EXPECT_EQ(RequestOf(unanswered), IdentifyRequest(via.Kind, 1));
    EXPECT_EQ(unanswered.ReplySize, 0u) << "no reply bytes after a failure";
    // The failed exchange waited out the time-out, so its round trip must be longer than that of
    // the answered one.
    EXPECT_GT(unanswered.RoundTripUs(), answered.RoundTripUs()) << "it waited for the time-out";

    EXPECT_EQ(records[4].Status, 0u);
}

INSTANTIATE_TEST_SUITE_P(EveryLibrary, TracedInterface, testing::ValuesIn(zke2e::AllInterfaces()),
                         [](const auto& param) { return param.param.Name; });

TEST(TracedOpen, ALibraryThatCannotBeLoadedIsRecordedWithItsCodeAndText) {
    zk::StartTrace();
    zktest::TempFolder empty;
    const std::string before = zk::DriverSearchFolder();
    // The search folder is set back straight after the open, before any check can stop the test,
    // so later tests do not load from the empty folder.
    zk::SetDriverSearchFolder(empty.Path());
    const std::uint64_t mark = zk::ProcessTraceRing()->Claimed();
    std::uint32_t handle = 0;
    const std::uint32_t code = zk::DriverOpen(zk::ikUsbConverter, handle, {});
    zk::SetDriverSearchFolder(before);

    // A library that cannot be loaded reports 100 plus the interface kind.
    EXPECT_EQ(code, 100u + zk::ikUsbConverter);
    const std::vector<TraceRecord> records = RecordsSince(mark);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].Operation, TraceOperation::Open);
    EXPECT_EQ(records[0].Status, code);
    EXPECT_STREQ(records[0].Text, "chyba inicializace knihovny ZK9020.DLL");
}

}  // namespace

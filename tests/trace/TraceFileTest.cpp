/*
 * Checks the trace format in both directions. Sample builds one Exchange record whose texts hold
 * non-ASCII letters, quotes and a trailing backslash. The first two tests pin its exact JSON and
 * CSV lines. The third test writes and parses one JSON line for each operation. The last test
 * surrounds damaged lines with good ones and checks that ReadTrace rejects only the damaged line,
 * reported by its line number.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "comm/InternText.h"
#include "trace/TraceFormat.h"
#include "trace/TraceReader.h"

namespace {

using zk::TraceRecord;

// Its Text holds both a quote and a backslash, to test escaping in both formats.
TraceRecord Sample() {
    TraceRecord r;
    r.Sequence = 17;
    r.Operation = zk::TraceOperation::Exchange;
    r.Kind = 4;  // LAN converter
    r.Line = zk::InternText("lan 10.0.0.7:4001");
    r.Caller = zk::InternText("Okamžité hodnoty / Analogové vstupy");
    r.Text = zk::InternText("překročen čas \"odpovědi\"\\");
    r.Address = 1;
    r.Command = 200;
    r.Parameter = 2;
    r.RequestSize = 8;
    // Eight bytes become the sixteen hex digits "01C80200000000FF"; 0xC8 is the command 200.
    r.Request = {0x01, 0xC8, 0x02, 0, 0, 0, 0, 0xFF};
    r.ReplySize = 5;
    r.Reply = {0x00, 0x5A, 0x4B, 0x2D, 0x34};
    r.Status = 0;
    r.SendUs = 1'000'000;
    // The expected rtt_us of 250 is 1'000'250 − 1'000'000.
    r.ReceiveUs = 1'000'250;
    return r;
}

TEST(TraceFile, AJsonLineCarriesEveryFieldBytesAsHexAndTimesInMicroseconds) {
    std::string line;
    zk::AppendJsonLine(Sample(), line);
    // JSON escapes each quote as \" and the backslash as \\, writes the non-ASCII letters as they
    // are, and shows Kind 4 as "lan".
    EXPECT_EQ(line,
              "{\"seq\":17,\"op\":\"exchange\",\"caller\":\"Okamžité hodnoty / Analogové vstupy\","
              "\"interface\":\"lan\",\"line\":\"lan 10.0.0.7:4001\",\"address\":1,\"command\":200,"
              "\"parameter\":2,\"request\":\"01C80200000000FF\",\"reply\":\"005A4B2D34\","
              "\"status\":0,\"text\":\"překročen čas \\\"odpovědi\\\"\\\\\",\"send_us\":1000000,"
              "\"receive_us\":1000250,\"rtt_us\":250}\n");
}

TEST(TraceFile, ACsvLineQuotesTextsAndFollowsTheHeader) {
    std::string csv(zk::CsvHeader());
    zk::AppendCsvLine(Sample(), csv);
    // In CSV, the caller, line and text are quoted, inner quotes are doubled, and the backslash
    // stays unescaped.
    EXPECT_EQ(csv,
              "seq,op,caller,interface,line,address,command,parameter,request,reply,status,text,"
              "send_us,receive_us,rtt_us\n"
              "17,exchange,\"Okamžité hodnoty / Analogové vstupy\",lan,\"lan 10.0.0.7:4001\",1,200,"
              "2,01C80200000000FF,005A4B2D34,0,\"překročen čas \"\"odpovědi\"\"\\\",1000000,"
              "1000250,250\n");
}

TEST(TraceFile, EveryOperationReadsBackAsItWasWritten) {
    for (const auto op : {zk::TraceOperation::Open, zk::TraceOperation::Configure,
                          zk::TraceOperation::Exchange, zk::TraceOperation::Close}) {
        TraceRecord written = Sample();
        written.Operation = op;
        // A failed status with no reply; only the reply size is compared, because nothing of the
        // reply remains to check.
        written.Status = 101;
        written.ReplySize = 0;
        std::string line;
        zk::AppendJsonLine(written, line);
        TraceRecord read;
        std::string reason;
        ASSERT_TRUE(zk::ParseTraceLine(line, read, reason)) << line << reason;
        EXPECT_EQ(read.Sequence, written.Sequence);
        EXPECT_EQ(read.Operation, op);
        EXPECT_EQ(read.Kind, written.Kind);
        EXPECT_STREQ(read.Line, written.Line);
        EXPECT_STREQ(read.Caller, written.Caller);
        EXPECT_STREQ(read.Text, written.Text);
        EXPECT_EQ(read.Address, written.Address);
        EXPECT_EQ(read.Command, written.Command);
        EXPECT_EQ(read.Parameter, written.Parameter);
        EXPECT_EQ(read.RequestSize, written.RequestSize);
        EXPECT_EQ(read.Request, written.Request);
        EXPECT_EQ(read.ReplySize, 0u);
        EXPECT_EQ(read.Status, 101u);
        EXPECT_EQ(read.SendUs, written.SendUs);
        EXPECT_EQ(read.ReceiveUs, written.ReceiveUs);
    }
}

struct Damage {
    const char* Name;
    std::string Line;
};

// The good line with one field replaced by `to`.
std::string With(const std::string& from, const std::string& to) {
    std::string line;
    zk::AppendJsonLine(Sample(), line);
    line.pop_back();
    const std::size_t at = line.find(from);
    return line.substr(0, at) + to + line.substr(at + from.size());
}

TEST(TraceFile, TheReaderRefusesADamagedLineByItsNumberAndKeepsTheRest) {
    std::string good;
    zk::AppendJsonLine(Sample(), good);
    // The request case holds 26 hex digits, that is 13 bytes, and the last case receives at
    // 999999, before the send at 1000000.
    const std::vector<Damage> damages = {
        {"cut short", good.substr(0, good.size() / 2)},
        {"not JSON", "ZK trace"},
        {"an array", "[1,2,3]"},
        {"no status", With(",\"status\":0", "")},
        {"address above 255", With("\"address\":1", "\"address\":256")},
        {"negative command", With("\"command\":200", "\"command\":-1")},
        {"status as text", With("\"status\":0", "\"status\":\"0\"")},
        {"odd hex", With("\"005A4B2D34\"", "\"005A4B2D3\"")},
        {"not hex", With("\"005A4B2D34\"", "\"005A4B2D3G\"")},
        {"request too long", With("\"01C80200000000FF\"", "\"" + std::string(26, '0') + "\"")},
        {"unknown operation", With("\"exchange\"", "\"transfer\"")},
        {"unknown interface", With("\"lan\"", "\"can\"")},
        {"received before sent", With("\"receive_us\":1000250", "\"receive_us\":999999")},
    };
    for (const Damage& d : damages) {
        std::istringstream in(good + "\n" + d.Line + "\n" + good);
        const zk::TraceFileContents contents = zk::ReadTrace(in);
        EXPECT_EQ(contents.Records.size(), 2u) << d.Name;
        ASSERT_EQ(contents.Errors.size(), 1u) << d.Name;
        EXPECT_EQ(contents.Errors[0].Line, 3u) << d.Name << " (line 2 is empty)";
        EXPECT_FALSE(contents.Errors[0].Reason.empty()) << d.Name;
    }
}

}  // namespace

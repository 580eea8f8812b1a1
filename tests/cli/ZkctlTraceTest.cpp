// zkctl --trace FILE and zkctl stats: the records of a run in a file that
// grows with each run, and what a technician reads from it afterwards.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "ZkctlFixture.h"

namespace {

using zk::cli::ExitCode;
using zktest::Outcome;
using zktest::Zkctl;

// Parses each line of a trace file as JSON, so a damaged line throws; it is used only on traces
// the tool wrote itself. A missing or empty file gives an empty vector, because getline fails at
// once.
std::vector<nlohmann::json> JsonLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<nlohmann::json> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

TEST_F(Zkctl, TraceWritesEveryCallOfTheRunAndTheNextRunAppends) {
    const std::string trace = Path("run.jsonl");
    const Outcome first = Run({"--trace", trace, "-a", "1", "info"});
    ASSERT_EQ(first.Code, ExitCode::kExitOk) << first.Err;
    const std::vector<nlohmann::json> lines = JsonLines(trace);
    // A run yields at least open, configure, one exchange and close, in that order at the ends.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines.front()["op"], "open");
    EXPECT_EQ(lines[1]["op"], "configure");
    EXPECT_EQ(lines.back()["op"], "close");
    std::size_t identifications = 0;
    for (const nlohmann::json& line : lines) {
        EXPECT_EQ(line["caller"], "zkctl");
        // The run used no interface option, so every record names the lan interface.
        EXPECT_EQ(line["interface"], "lan");
        // The round trip must equal the receive time minus the send time of the same record.
        EXPECT_EQ(line["rtt_us"],
                  line["receive_us"].get<std::uint64_t>() - line["send_us"].get<std::uint64_t>());
        if (line["op"] == "exchange" && line["command"] == 200) {
            ++identifications;
            EXPECT_EQ(line["address"], 1);
            EXPECT_EQ(line["status"], 0);
            // The request is hex, led by address 01 and command 0xC8, which is 200.
            EXPECT_EQ(line["request"].get<std::string>().substr(0, 4), "01C8");
        }
    }
    EXPECT_EQ(identifications, 3u) << "the three parts of the identification";

    // A second run with the same trace file must append to it.
    ASSERT_EQ(Run({"--trace", trace, "-a", "2", "info"}).Code, ExitCode::kExitOk);
    const std::vector<nlohmann::json> both = JsonLines(trace);
    ASSERT_GT(both.size(), lines.size());
    // The first run's records must be an unchanged prefix of the file, and the second run's
    // records must start with a new open.
    EXPECT_TRUE(std::equal(lines.begin(), lines.end(), both.begin()))
        << "nothing of the first run is lost";
    EXPECT_EQ(both[lines.size()]["op"], "open");
}

TEST_F(Zkctl, StatsSummarisesATraceByAddressAndCommandWithFailuresByCode) {
    const std::string trace = Path("run.jsonl");
    ASSERT_EQ(Run({"--trace", trace, "-a", "1", "info"}).Code, ExitCode::kExitOk);
    // The armed fault makes the second run's identification go unanswered. With no retries that
    // run fails, and its exit code is ignored because only its trace matters.
    FaultAt(zksim::Fault::NoReply, 1);
    Run({"--trace", trace, "--retries", "0", "-a", "1", "-t", "1000", "info"});

    const Outcome text = Run({"stats", trace});
    ASSERT_EQ(text.Code, ExitCode::kExitOk) << text.Err;
    EXPECT_EQ(text.Err, "");
    EXPECT_NE(text.Out.find("cmdIdentify"), std::string::npos) << text.Out;
    EXPECT_NE(text.Out.find("p99 µs"), std::string::npos) << text.Out;

    const Outcome json = Run({"--json", "stats", trace});
    ASSERT_EQ(json.Code, ExitCode::kExitOk) << json.Err;
    const nlohmann::json stats = nlohmann::json::parse(json.Out);
    bool identify = false;
    for (const nlohmann::json& row : stats["statistics"]) {
        // Stats rows are keyed by address and command; only address 1 with command 200 is checked.
        if (row["address"] != 1 || row["command"] != 200) continue;
        identify = true;
        EXPECT_GE(row["count"], 4) << "three answered in the first run, one not in the second";
        // Failures are counted per error code under string keys, so the time-out's code 1 is the
        // key "1".
        EXPECT_EQ(row["failures"]["1"], 1) << "the time-out, code 1";
        EXPECT_LE(row["rtt_us"]["min"], row["rtt_us"]["p50"]);
        EXPECT_LE(row["rtt_us"]["p50"], row["rtt_us"]["p95"]);
        EXPECT_LE(row["rtt_us"]["p99"], row["rtt_us"]["max"]);
        // The unanswered exchange waited out its time-out, which pushes the maximum to at least
        // 900 000 µs.
        EXPECT_GE(row["rtt_us"]["max"], 900'000) << "the one that waited for the time-out";
    }
    EXPECT_TRUE(identify) << json.Out;
}

TEST_F(Zkctl, StatsNamesADamagedLineAndReadsTheRest) {
    const std::string trace = Path("run.jsonl");
    ASSERT_EQ(Run({"--trace", trace, "-a", "1", "info"}).Code, ExitCode::kExitOk);
    std::ifstream in(trace);
    std::ostringstream good;
    good << in.rdbuf();
    {
        std::ofstream out(trace);
        out << "{\"seq\":1,\"op\":\n" << good.str();
    }
    const Outcome r = Run({"--json", "stats", trace});
    // A damaged line is reported on stderr with the file and line number, but stats still
    // succeeds. It counts that line apart and reads every good record.
    EXPECT_EQ(r.Code, ExitCode::kExitOk);
    EXPECT_EQ(r.Err.rfind("zkctl: " + trace + ", řádek 1: ", 0), 0u) << r.Err;
    const nlohmann::json stats = nlohmann::json::parse(r.Out);
    EXPECT_EQ(stats["damagedLines"], 1);
    EXPECT_EQ(stats["records"], Lines(good.str()));

    // A trace file that does not exist is a file error.
    EXPECT_EQ(Run({"stats", Path("none.jsonl")}).Code, ExitCode::kExitFile);
}

}  // namespace

// zkctl log: the trend's sampling written into CSV files without a display.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "InProcessSimulator.h"
#include "ProgramChild.h"
#include "TempFolder.h"
#include "ZkctlFixture.h"

namespace {

using zktest::Outcome;

// Reads the file line by line without the newlines; a file that cannot be opened gives an empty
// vector, because the stream fails on the first getline.
std::vector<std::string> LinesOf(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Keeps only the lines after the first one starting with "cas_utc", the column titles, so the "#"
// header lines above it are dropped; with no such line the result is empty rather than the whole
// file.
std::vector<std::string> DataRows(const std::string& path) {
    std::vector<std::string> lines = LinesOf(path);
    const auto titles = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        // rfind with start position 0 can only match at the beginning, so this is a prefix test.
        return l.rfind("cas_utc", 0) == 0;
    });
    return titles == lines.end() ? std::vector<std::string>{}
                                 : std::vector<std::string>(titles + 1, lines.end());
}

using ZkctlLog = zktest::Zkctl;

// Logs five channels of module 1 every 50 ms for one second, then checks the header lines, the
// shape of each row and the row count the program reports.
TEST_F(ZkctlLog, WritesEverySampleUntilTheDuration) {
    const std::string file = Path("prubeh.csv");
    const Outcome r = Run({"-a", "1", "log", "ain0,ain6,din0,cnt1,st4", "-o", file, "--period",
                           "50", "--duration", "1"});
    ASSERT_EQ(r.Code, 0) << r.Err;
    const std::vector<std::string> lines = LinesOf(file);
    // Eight lines at least, so the lines[1] to lines[4] lookups below stay in range before their
    // texts are compared.
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(lines[1], "# modul;ZK-4411;verze;1.03;identifikace;ZK-4411  v.1.03");
    EXPECT_EQ(lines[3], "# kanál;AIN0;rozsah;+/- 10V ss;jednotka;V");
    EXPECT_EQ(lines[4], "# kanál;AIN6;rozsah;+/- 25mA ss;jednotka;mA");
    const std::vector<std::string> rows = DataRows(file);
    // One second at 50 ms: about twenty rows, every one whole and good.
    EXPECT_GE(rows.size(), 10u);
    for (const std::string& row : rows) {
        // These five channels give exactly twelve separators per row, so a row cut short or
        // carrying an extra field fails here.
        EXPECT_EQ(std::count(row.begin(), row.end(), ';'), 12) << row;
        EXPECT_NE(row.find(";0;"), std::string::npos) << row;
        // The last field holds failure texts, so a trailing ';' means the row has none.
        EXPECT_EQ(row.back(), ';') << row;  // no failure texts
    }
    // The count printed on stdout must equal the rows found in the file, so no row is reported
    // without being written.
    EXPECT_NE(r.Out.find("Zapsáno řádků: " + std::to_string(rows.size())), std::string::npos)
        << r.Out;
}

// An unknown channel, a 20 ms period and the separator "x" each give code 2; an existing output
// file gives code 7 and the file keeps its one line.
TEST_F(ZkctlLog, RefusesWhatItCannotDoBeforeConnecting) {
    const std::string file = Path("prubeh.csv");
    EXPECT_EQ(Run({"log", "ain12", "-o", file, "--duration", "1"}).Code, 2);
    EXPECT_EQ(Run({"log", "ain", "-o", file, "--period", "20", "--duration", "1"}).Code, 2);
    EXPECT_EQ(Run({"log", "ain", "-o", file, "--separator", "x", "--duration", "1"}).Code, 2);
    std::ofstream(file) << "moje data\n";
    const Outcome taken = Run({"-a", "1", "log", "ain", "-o", file, "--duration", "1"});
    EXPECT_EQ(taken.Code, 7);
    EXPECT_NE(taken.Err.find("už existuje"), std::string::npos) << taken.Err;
    EXPECT_EQ(LinesOf(file), std::vector<std::string>{"moje data"});
}

// A failed read is written as its code, never as a number.
TEST_F(ZkctlLog, AFailedReadIsItsCodeNotAValue) {
    const std::string file = Path("prubeh.csv");
    // The rule has probability 0 and repeat 0, so only exchange 16 gets no reply; with the 100 ms
    // time-out the run still ends with code 0 and one failed sample.
    FaultAt(zksim::Fault::NoReply, 16);
    const Outcome r = Run({"-a", "1", "-t", "100", "--json", "log", "ain0", "-o", file, "--period",
                           "50", "--duration", "1"});
    ASSERT_EQ(r.Code, 0) << r.Err;
    EXPECT_NE(r.Out.find("\"failedSamples\": 1"), std::string::npos) << r.Out;
    int failed = 0;
    for (const std::string& row : DataRows(file)) {
        // time;ms;value;status;failures
        std::vector<std::string> fields;
        std::istringstream in(row);
        // getline stops at the end without adding an empty field, so a good row "t;ms;v;0;" splits
        // into four fields and a failed row with text splits into five.
        for (std::string field; std::getline(in, field, ';');) fields.push_back(field);
        ASSERT_GE(fields.size(), 4u) << row;
        if (fields[3] == "0") {
            EXPECT_FALSE(fields[2].empty()) << row;
            continue;
        }
        ++failed;
        EXPECT_TRUE(fields[2].empty()) << row;
        ASSERT_EQ(fields.size(), 5u) << row;
        EXPECT_EQ(fields[4].rfind(fields[3] + ": ", 0), 0u) << row;
    }
    EXPECT_EQ(failed, 1);
}

// Empties DISPLAY and WAYLAND_DISPLAY in the child's environment, so zkctl runs as if no display
// were available.
const std::vector<std::pair<std::string, std::string>> kNoDisplay{{"DISPLAY", ""},
                                                                  {"WAYLAND_DISPLAY", ""}};

// Runs the built zkctl as a child process, logging as fast as it can until SIGINT, then checks
// that every reported row is in a file ending on a newline.
TEST(ZkctlLogProgram, CtrlCEndsTheLogWithEveryRowInTheClosedFile) {
    zktest::TempFolder folder;
    zktest::InProcessSimulator simulator;
    ASSERT_TRUE(simulator.Running()) << simulator.StartError();
    const std::string file = folder.Path() + "/prubeh.csv";
    zktest::ProgramChild zkctl(
        ZKCTL_PROGRAM,
        {"--settings", folder.Path(), "-i", "lan", "--udp-port",
         std::to_string(simulator.Sim().UdpPort()), "log", "ain,din0", "-o", file, "--fastest"},
        kNoDisplay);
    ASSERT_TRUE(
        zkctl.WaitForLine("Záznam do " + file + ": 13 kanálů, co nejrychleji, do Ctrl-C", 5000))
        << zkctl.Output() << zkctl.ErrorText();
    // The 300 ms lets more than five rows build up before the interrupt.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // SIGINT stands in for Ctrl-C; the child must still exit with 0 and leave stderr empty.
    kill(zkctl.Pid(), SIGINT);
    EXPECT_EQ(zkctl.Wait(5000), 0);
    EXPECT_EQ(zkctl.ErrorText(), "");
    // Takes in the rest of the output, so the summary line printed after the interrupt is there to
    // search.
    zkctl.WaitForLine("(konec)", 200);
    const std::vector<std::string> rows = DataRows(file);
    ASSERT_GT(rows.size(), 5u);
    EXPECT_NE(zkctl.Output().find("Zapsáno řádků: " + std::to_string(rows.size()) + ","),
              std::string::npos)
        << zkctl.Output();
    // Read in binary so the last byte is the file's own; a final '\n' means the last row was
    // written whole before exit.
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text.back(), '\n');
}

}  // namespace

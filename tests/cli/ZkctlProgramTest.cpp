// zkctl as a program: it starts without a display (and draws a calibration
// certificate without one), ends `watch` cleanly on Ctrl-C with every line
// out, and reports a failure as one line and a code.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "InProcessSimulator.h"
#include "PdfText.h"
#include "ProgramChild.h"
#include "TempFolder.h"
#include "service/CalibrationDecision.h"
#include "service/CalibrationRecordFile.h"

namespace {

// Empties the display variables in each child's environment.
const std::vector<std::pair<std::string, std::string>> kNoDisplay{{"DISPLAY", ""},
                                                                  {"WAYLAND_DISPLAY", ""}};

// The empty entry asks for the top-level help; every entry must exit with 0 and print its usage
// line.
TEST(ZkctlProgram, HelpForEverySubcommandWithoutADisplay) {
    for (const char* command : {"", "scan", "info", "config", "backup", "restore", "diff", "watch",
                                "dout", "cnt", "cal", "log"}) {
        std::vector<std::string> arguments;
        if (*command != '\0') arguments.push_back(command);
        arguments.push_back("--help");
        zktest::ProgramChild zkctl(ZKCTL_PROGRAM, arguments, kNoDisplay);
        // For example "scan" expects "Použití: zkctl scan", and the empty entry expects "Použití:
        // zkctl" with no trailing space.
        const std::string usage =
            std::string("Použití: zkctl") + (*command != '\0' ? " " : "") + command;
        zkctl.WaitForLine("(konec)", 5000);  // reads up to the end of the output
        EXPECT_EQ(zkctl.Wait(5000), 0) << command;
        EXPECT_NE(zkctl.Output().find(usage), std::string::npos) << zkctl.Output();
    }
}

TEST(ZkctlProgram, DrawsACertificateWithoutADisplay) {
    zktest::TempFolder folder;
    zk::CalibrationRecord record;
    record.Module.Identification = "ZK-4412  v.1.03";
    record.Module.Model = "ZK-4412";
    record.Module.Address = 3;
    record.RangeCode = 13;
    record.PointPercents = {20};
    record.Technician = "Eva Malá";
    record.StartedUtc = "2025-06-01T10:00:00Z";
    record.FinishedUtc = "2025-06-01T10:01:00Z";
    zk::PointReading point;
    point.Percent = 20;
    point.Nominal = point.Applied = 4.0;
    point.Mean = point.Min = point.Max = 4.004;
    point.Count = 5;
    // Fills in the point's verdict from the span of range code 13 and the record's rule; it must
    // run before the next line, which copies the point into AsFound and AsLeft.
    zk::JudgePoint(point, *zk::SpanOfRange(13), zk::RuleOf(record));
    record.AsFound = record.AsLeft = {point};
    const std::string file = folder.Path() + "/protokol.json";
    std::ofstream(file) << zk::RecordToJson(record);

    std::vector<std::pair<std::string, std::string>> environment = kNoDisplay;
    // An empty QT_QPA_PLATFORM is added as well, so the report must draw with neither a display
    // nor a chosen platform.
    environment.emplace_back("QT_QPA_PLATFORM", "");
    zktest::ProgramChild zkctl(ZKCTL_PROGRAM, {"cal", "report", file}, environment);
    // The 20 s limit leaves room for drawing the PDF.
    EXPECT_EQ(zkctl.Wait(20000), 0) << zkctl.ErrorText();
    const std::string pdf = folder.Path() + "/protokol.pdf";
    ASSERT_TRUE(std::filesystem::exists(pdf));
    // The text check runs only where the extractor is present; elsewhere only the file's existence
    // is tested.
    if (zktest::PdfTextAvailable()) {
        const std::optional<std::string> text = zktest::PdfText(pdf);
        ASSERT_TRUE(text);
        EXPECT_NE(text->find("VYHOVUJE"), std::string::npos) << *text;
        EXPECT_NE(text->find("Eva Malá"), std::string::npos) << *text;
    }
}

// Each test gets its own settings folder and simulator; Connection() points zkctl at that folder
// and at the simulator's UDP port.
class ZkctlWithSimulator : public ::testing::Test {
protected:
    std::vector<std::string> Connection() const {
        return {"--settings", settings.Path(), "-i",
                "lan",        "--udp-port",    std::to_string(simulator.Sim().UdpPort())};
    }

    zktest::TempFolder settings;
    zktest::InProcessSimulator simulator;
};

TEST_F(ZkctlWithSimulator, CtrlCEndsWatchWithEveryLineOut) {
    ASSERT_TRUE(simulator.Running()) << simulator.StartError();
    std::vector<std::string> arguments = Connection();
    arguments.insert(arguments.end(), {"watch", "cnt", "--csv", "--interval", "5"});
    zktest::ProgramChild zkctl(ZKCTL_PROGRAM, arguments, kNoDisplay);
    // Waits for the CSV header of `watch cnt` before interrupting, so the interrupt lands during
    // the sampling loop.
    ASSERT_TRUE(zkctl.WaitForLine("cas_ms,CNT0,CNT1,CNT0 běží,CNT1 běží,opakování", 5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(zkctl.Pid(), SIGINT);
    EXPECT_EQ(zkctl.Wait(5000), 0);
    EXPECT_EQ(zkctl.ErrorText(), "");
    zkctl.WaitForLine("(konec)", 200);  // takes in the rest of the output
    const std::string& out = zkctl.Output();
    // The header plus at least two more lines, and the output ends on a newline, so no line is cut
    // off.
    EXPECT_GE(std::count(out.begin(), out.end(), '\n'), 3);
    EXPECT_EQ(out.back(), '\n');
}

// The LAN converter at an IPv6 address, plain or in brackets as in a URL.
TEST_F(ZkctlWithSimulator, TheConverterIsReachedOverIpv6) {
    ASSERT_TRUE(simulator.Running()) << simulator.StartError();
    // The same address, bare and in brackets, must both reach the converter.
    for (const char* ip : {"::1", "[::1]"}) {
        std::vector<std::string> arguments = Connection();
        arguments.insert(arguments.end(), {"--ip", ip, "info"});
        zktest::ProgramChild zkctl(ZKCTL_PROGRAM, arguments, kNoDisplay);
        zkctl.WaitForLine("(konec)", 5000);  // reads up to the end of the output
        EXPECT_EQ(zkctl.Wait(5000), 0) << ip << ": " << zkctl.ErrorText();
        EXPECT_NE(zkctl.Output().find("Modul: ZK-4411  v.1.03\n"), std::string::npos) << ip;
    }
}

TEST_F(ZkctlWithSimulator, AFailureIsOneLineAndItsCode) {
    ASSERT_TRUE(simulator.Running()) << simulator.StartError();
    // The serial interface on port 9 does not use the simulator; opening fails and must give code
    // 3 with exactly this one line on stderr.
    zktest::ProgramChild zkctl(
        ZKCTL_PROGRAM, {"--settings", settings.Path(), "-i", "com", "-p", "9", "info"}, kNoDisplay);
    EXPECT_EQ(zkctl.Wait(5000), 3);
    EXPECT_EQ(zkctl.ErrorText(), "zkctl: Chyba inicializace připojení - Port nelze otevřít\n");
}

}  // namespace

// zkctl as a program: it starts without a display, ends `watch` cleanly on
// Ctrl-C with every line out, and reports a failure as one line and a code.
#include <gtest/gtest.h>
#include <signal.h>

#include <thread>

#include "InProcessSimulator.h"
#include "ProgramChild.h"
#include "TempFolder.h"

namespace {

const std::vector<std::pair<std::string, std::string>> kNoDisplay{{"DISPLAY", ""},
                                                                  {"WAYLAND_DISPLAY", ""}};

TEST(ZkctlProgram, HelpForEverySubcommandWithoutADisplay) {
    for (const char* command : {"", "scan", "info", "config", "backup", "restore", "diff", "watch",
                                "log", "dout", "cnt"}) {
        std::vector<std::string> arguments;
        if (*command != '\0') arguments.push_back(command);
        arguments.push_back("--help");
        zktest::ProgramChild zkctl(ZKCTL_PROGRAM, arguments, kNoDisplay);
        const std::string usage =
            std::string("Použití: zkctl") + (*command != '\0' ? " " : "") + command;
        zkctl.WaitForLine("(konec)", 5000);  // reads up to the end of the output
        EXPECT_EQ(zkctl.Wait(5000), 0) << command;
        EXPECT_NE(zkctl.Output().find(usage), std::string::npos) << zkctl.Output();
    }
}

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
    ASSERT_TRUE(zkctl.WaitForLine("cas_ms,CNT0,CNT1,CNT0 běží,CNT1 běží,opakování", 5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(zkctl.Pid(), SIGINT);
    EXPECT_EQ(zkctl.Wait(5000), 0);
    EXPECT_EQ(zkctl.ErrorText(), "");
    zkctl.WaitForLine("(konec)", 200);  // takes in the rest of the output
    const std::string& out = zkctl.Output();
    EXPECT_GE(std::count(out.begin(), out.end(), '\n'), 3);
    EXPECT_EQ(out.back(), '\n');
}

// The LAN converter at an IPv6 address, plain or in brackets as in a URL.
TEST_F(ZkctlWithSimulator, TheConverterIsReachedOverIpv6) {
    ASSERT_TRUE(simulator.Running()) << simulator.StartError();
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
    zktest::ProgramChild zkctl(
        ZKCTL_PROGRAM, {"--settings", settings.Path(), "-i", "com", "-p", "9", "info"}, kNoDisplay);
    EXPECT_EQ(zkctl.Wait(5000), 3);
    EXPECT_EQ(zkctl.ErrorText(), "zkctl: Chyba inicializace připojení - Port nelze otevřít\n");
}

}  // namespace

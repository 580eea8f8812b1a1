/*
 * Runs the zkmodsim executable as a child process, each test with its own temporary runtime folder
 * passed in XDG_RUNTIME_DIR, and checks it from outside. The tests look at the lines it prints,
 * the links and sockets under <runtime>/zk, the ctl subcommand and the exit codes. A test waits
 * for a "ready" line before it touches the simulator, then ends it with SIGTERM and expects exit 0
 * and an empty zk folder. The expected exit codes are 1 for a refused start or a failed ctl
 * command, and 2 for bad options or ctl with no words.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ProgramChild.h"
#include "TempFolder.h"

namespace {

// zkmodsim with its own runtime folder.
zktest::ProgramChild Child(const std::vector<std::string>& arguments,
                           const std::string& runtimeDir) {
    return zktest::ProgramChild(ZKMODSIM_PATH, arguments, {{"XDG_RUNTIME_DIR", runtimeDir}});
}

TEST(ZkmodsimProgram, ServesUntilSigtermThenCleansUp) {
    zktest::TempFolder runtime;
    // Port 0 takes any free UDP port, and --com 2 is expected to appear as the link zk/com2.
    zktest::ProgramChild child =
        Child({"--udp-port", "0", "--module", "1:4411", "--module", "3:4412:2.00", "--com", "2"},
              runtime.Path());
    ASSERT_GT(child.Pid(), 0);
    ASSERT_TRUE(child.WaitForLine("ready", 20000)) << child.Output() << child.ErrorText();
    const std::string link = runtime.Path() + "/zk/com2";
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    // The printed text must name both the link and the zk9030.sock endpoint.
    EXPECT_NE(child.Output().find(link), std::string::npos);
    EXPECT_NE(child.Output().find("zk9030.sock"), std::string::npos);

    kill(child.Pid(), SIGTERM);
    EXPECT_EQ(child.Wait(20000), 0);
    // symlink_status checks the link itself, so a link left dangling would still make this fail.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
    EXPECT_TRUE(std::filesystem::is_empty(runtime.Path() + "/zk"));
}

// A second simulator on the same runtime folder neither takes the first one's
// pseudo-terminal link nor removes it.
TEST(ZkmodsimProgram, ASecondSimulatorIsRefusedTheComLink) {
    zktest::TempFolder runtime;
    const std::vector<std::string> arguments{"--no-udp", "--no-cards", "--com", "2"};
    zktest::ProgramChild first = Child(arguments, runtime.Path());
    ASSERT_TRUE(first.WaitForLine("ready", 20000)) << first.ErrorText();
    const std::string link = runtime.Path() + "/zk/com2";
    const auto target = std::filesystem::read_symlink(link);

    zktest::ProgramChild second = Child(arguments, runtime.Path());
    // If the second simulator does start, it is stopped and expected to exit 0. The failure then
    // shows only in EXPECT_FALSE(started), and no child is left running.
    const bool started = second.WaitForLine("ready", 20000);
    if (started) kill(second.Pid(), SIGTERM);
    EXPECT_EQ(second.Wait(20000), started ? 0 : 1);
    EXPECT_FALSE(started);
    EXPECT_NE(second.ErrorText().find(link + ": another simulator serves it"), std::string::npos);
    ASSERT_TRUE(std::filesystem::is_symlink(link));
    // The link must still point at the first simulator's target.
    EXPECT_EQ(std::filesystem::read_symlink(link), target);

    kill(first.Pid(), SIGTERM);
    EXPECT_EQ(first.Wait(20000), 0);
    EXPECT_TRUE(std::filesystem::is_empty(runtime.Path() + "/zk"));
}

// The start values of --signal and --skew, changed while it runs with
// "zkmodsim ctl"; ctl reports a refused command and a missing simulator.
TEST(ZkmodsimProgram, SignalsFromTheCommandLineAndFromCtl) {
    zktest::TempFolder runtime;
    // Each ctl run uses the same runtime folder, which is how it finds the running simulator.
    const auto ctl = [&](const std::vector<std::string>& words) {
        std::vector<std::string> arguments{"ctl"};
        arguments.insert(arguments.end(), words.begin(), words.end());
        return Child(arguments, runtime.Path());
    };
    zktest::ProgramChild sim = Child({"--no-com", "--no-cards", "--udp-port", "0", "--signal",
                                      "2:sine:4.5,amp=1", "--skew", "2:gain=1.01,offset=-3"},
                                     runtime.Path());
    ASSERT_TRUE(sim.WaitForLine("ready", 20000)) << sim.ErrorText();

    zktest::ProgramChild shown = ctl({"show", "2"});
    // show reports the module as 2@1 and lists period=10, which the command line did not give.
    EXPECT_TRUE(shown.WaitForLine("2@1 sine:4.5,amp=1,period=10 skew gain=1.01,offset=-3", 20000))
        << shown.Output() << shown.ErrorText();
    EXPECT_EQ(shown.Wait(20000), 0);

    zktest::ProgramChild set = ctl({"signal", "2", "const:0"});
    EXPECT_EQ(set.Wait(20000), 0) << set.ErrorText();
    // Addressed as 2@1, the same module shows the new constant signal with its skew unchanged.
    zktest::ProgramChild again = ctl({"show", "2@1"});
    EXPECT_TRUE(again.WaitForLine("2@1 const:0 skew gain=1.01,offset=-3", 20000))
        << again.Output() << again.ErrorText();

    zktest::ProgramChild refused = ctl({"signal", "2", "triangle"});
    EXPECT_EQ(refused.Wait(20000), 1);
    EXPECT_NE(refused.ErrorText().find("zkmodsim: signal \"triangle\""), std::string::npos)
        << refused.ErrorText();
    // ctl with no words exits 2, the same as a bad option.
    zktest::ProgramChild empty = ctl({});
    EXPECT_EQ(empty.Wait(20000), 2);

    kill(sim.Pid(), SIGTERM);
    EXPECT_EQ(sim.Wait(20000), 0);
    // With the simulator gone, ctl exits 1 and asks whether zkmodsim is running.
    zktest::ProgramChild gone = ctl({"show"});
    EXPECT_EQ(gone.Wait(20000), 1);
    EXPECT_NE(gone.ErrorText().find("is zkmodsim running?"), std::string::npos) << gone.ErrorText();
    EXPECT_TRUE(std::filesystem::is_empty(runtime.Path() + "/zk"));
}

TEST(ZkmodsimProgram, BadOptionsExitWithTwo) {
    zktest::TempFolder runtime;
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--bogus"},
                                                      {"--module", "1:4413"},
                                                      {"--fault", "garbage:prob=2"},
                                                      {"--com"}}) {
        // Each list must be refused with exit 2 and a message starting with "zkmodsim: ".
        zktest::ProgramChild child = Child(arguments, runtime.Path());
        EXPECT_EQ(child.Wait(20000), 2) << arguments[0];
        EXPECT_NE(child.ErrorText().find("zkmodsim: "), std::string::npos);
    }
    // Refused options leave the runtime folder empty, so not even the zk folder is created.
    EXPECT_TRUE(std::filesystem::is_empty(runtime.Path()));
}

}  // namespace

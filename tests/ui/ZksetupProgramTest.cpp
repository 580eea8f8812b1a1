// The zksetup program itself: a logout (SIGHUP) or a kill (SIGTERM) ends it
// the normal way, with its settings saved.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "FileBytes.h"
#include "ProgramChild.h"
#include "TempFolder.h"

namespace {

namespace fs = std::filesystem;

// Whether the process has a handler for `signal` (its SigCgt mask).
bool Catches(pid_t pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("SigCgt:"))
            return ((std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1) != 0;
    return false;
}

bool WaitUntilCaught(pid_t pid, int signal) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!Catches(pid, signal)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

TEST(ZksetupProgram, TermAndHangUpSignalsSaveTheSettingsAndEndNormally) {
    for (const int signal : {SIGTERM, SIGHUP}) {
        // A copy of its own, so that the settings file lands beside it.
        zktest::TempFolder folder;
        const std::string program = folder.Path() + "/zksetup";
        fs::copy_file(ZKSETUP_PATH, program);
        fs::permissions(program, fs::perms::owner_all);
        zktest::ProgramChild child(program, {},
                                   {{"QT_QPA_PLATFORM", "offscreen"},
                                    {"XDG_CONFIG_HOME", folder.Path() + "/config"},
                                    {"HOME", folder.Path()}});
        ASSERT_TRUE(WaitUntilCaught(child.Pid(), signal)) << signal;
        kill(child.Pid(), signal);
        EXPECT_EQ(child.Wait(20000), 0) << signal << child.ErrorText();
        EXPECT_NE(zktest::ReadFileBytes(folder.Path() + "/zksetup.ini").find("Adresa=1\n"),
                  std::string::npos)
            << signal;
    }
}

}  // namespace

// zkmodsim --state: what it may write, and a failed save told at once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "FileBytes.h"
#include "ProgramChild.h"
#include "TempFolder.h"
#include "WireClient.h"
#include "protocol/CommandSet.h"

namespace {

namespace fs = std::filesystem;

// zkmodsim on UDP only, any free port, with its own runtime folder.
zktest::ProgramChild StartWithState(const std::string& stateFile, const std::string& runtimeDir) {
    // --udp-port 0 takes any free port, so callers read the actual port from the output with
    // UdpPortOf.
    return zktest::ProgramChild(
        ZKMODSIM_PATH,
        {"--no-com", "--no-cards", "--udp-host6=", "--udp-port", "0", "--state", stateFile},
        {{"XDG_RUNTIME_DIR", runtimeDir}});
}

// The UDP port from "listening: udp 127.0.0.1:<port> (ZK-9010)".
std::uint16_t UdpPortOf(const std::string& output) {
    const std::string prefix = "listening: udp 127.0.0.1:";
    const auto at = output.find(prefix);
    return at == std::string::npos
               ? 0
               : static_cast<std::uint16_t>(std::stoul(output.substr(at + prefix.size())));
}

// One stored configuration write, which saves the state file.
void WriteConfig(const std::string& output) {
    auto client = zksimtest::DatagramClient::Udp("127.0.0.1", false, UdpPortOf(output));
    // An ASSERT in a void helper ends only this function when it fails. The reply must arrive
    // within Exchange's default 2000 ms.
    ASSERT_TRUE(client.Exchange(zksimtest::MakeFrame(1, zk::cmdWriteConfig, 0, 63, 63, 9, 9)));
}

int Stop(zktest::ProgramChild& child) {
    kill(child.Pid(), SIGTERM);
    return child.Wait(20000);
}

TEST(ZkmodsimStateFile, WhatIsNoStateFileIsRefusedAtStartAndLeftAsItIs) {
    zktest::TempFolder runtime;
    zktest::TempFolder folder;
    // Five paths that are not a usable state file: a text file, a 9 MiB file (9u << 20 = 9437184
    // bytes), a FIFO, a symbolic link to the text file, and a path inside a folder that does not
    // exist.
    const std::string notes = folder.Path() + "/notes.txt";
    zktest::WriteFileBytes(notes, "call the customer on Monday\n");
    const std::string large = folder.Path() + "/large";
    zktest::WriteFileBytes(large, std::string(9u << 20, 'x'));
    const std::string fifo = folder.Path() + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string link = folder.Path() + "/link";
    fs::create_symlink(notes, link);
    const std::string noFolder = folder.Path() + "/missing/state";

    for (const std::string& path : {notes, large, fifo, link, noFolder}) {
        // Only regular files are read for comparison, because opening the FIFO for reading would
        // wait for a writer. is_regular_file follows the link, so the link's target is compared as
        // well.
        const std::string before = fs::is_regular_file(path) ? zktest::ReadFileBytes(path) : "";
        zktest::ProgramChild child = StartWithState(path, runtime.Path());
        const bool started = child.WaitForLine("ready", 20000);
        // A child that starts anyway is stopped, so it does not outlive its loop pass.
        const int code = started ? Stop(child) : child.Wait(20000);
        EXPECT_FALSE(started) << path;
        EXPECT_EQ(code, 1) << path;
        const std::string errors = child.ErrorText();
        EXPECT_NE(errors.find("zkmodsim: state file " + path), std::string::npos) << errors;
        if (fs::is_regular_file(path)) {
            EXPECT_EQ(zktest::ReadFileBytes(path), before) << path;
        }
    }
    // Each path keeps its kind: the FIFO and the link are not replaced, and no file appears in the
    // missing folder.
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_FALSE(fs::exists(noFolder));
}

TEST(ZkmodsimStateFile, SavesKeepTheFilesOwnerAndMode) {
    zktest::TempFolder runtime;
    zktest::TempFolder folder;
    const std::string state = folder.Path() + "/modules.state";
    {
        zktest::ProgramChild first = StartWithState(state, runtime.Path());
        ASSERT_TRUE(first.WaitForLine("ready", 20000)) << first.ErrorText();
        ASSERT_EQ(Stop(first), 0);
    }
    // The first run creates the file whose mode and owner the later save must keep.
    ASSERT_TRUE(fs::is_regular_file(state));
    ASSERT_EQ(chmod(state.c_str(), 0640), 0);
    // The owner is changed and checked only when the test runs as root, since only then can chown
    // give the file another owner.
    const bool asRoot = geteuid() == 0;
    if (asRoot) {
        ASSERT_EQ(chown(state.c_str(), 65534, 65534), 0);
    }

    zktest::ProgramChild child = StartWithState(state, runtime.Path());
    ASSERT_TRUE(child.WaitForLine("ready", 20000)) << child.ErrorText();
    WriteConfig(child.Output());
    EXPECT_EQ(Stop(child), 0);
    struct stat st {};
    ASSERT_EQ(stat(state.c_str(), &st), 0);
    // Masking with 07777 keeps the permission, set-id and sticky bits, so exactly 0640 must come
    // back.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (asRoot) {
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
    }
}

TEST(ZkmodsimStateFile, AFailedSaveIsToldAtOnce) {
    zktest::TempFolder runtime;
    zktest::TempFolder folder;
    const std::string state = folder.Path() + "/modules.state";
    zktest::ProgramChild child = StartWithState(state, runtime.Path());
    ASSERT_TRUE(child.WaitForLine("ready", 20000)) << child.ErrorText();
    // Something else takes the name while the simulator runs.
    fs::create_directory(state);
    // The save triggered by this write now finds a directory at the state path.
    WriteConfig(child.Output());
    // The message must appear within 5 s while the simulator is still running, and the failed save
    // must not stop it: SIGTERM still gives exit 0.
    EXPECT_TRUE(child.WaitForErrorText("zkmodsim: state file not saved: " + state, 5000));
    EXPECT_EQ(Stop(child), 0);
    // The directory that took the name is left in place.
    EXPECT_TRUE(fs::is_directory(state));
}

}  // namespace

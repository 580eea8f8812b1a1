/*
 * Saves and loads the state file that keeps each module's address, model and config memory. Loads
 * are checked to be all or nothing: a damaged file returns Corrupt and leaves no modules behind.
 * Saves are checked not to follow a symlink planted at a temporary name, and to leave only the
 * file itself in the folder. Two simulator tests show config writes being saved as they happen,
 * the address in config byte 63 taking effect at the next start, and a start refused when the
 * state file cannot be used, leaving that file untouched.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "RuntimeFolderScope.h"
#include "StateFile.h"
#include "TempFolder.h"
#include "WireClient.h"
#include "protocol/CommandSet.h"
#include "zksim/Simulator.h"

namespace zksim {
namespace {

using zksimtest::MakeFrame;

// Reads the whole file as bytes; a missing file gives an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::string& text) {
    // The temporary stream writes the text and closes the file before the statement ends.
    std::ofstream(path, std::ios::binary) << text;
}

TEST(StateFile, RoundTripKeepsEveryCell) {
    zktest::TempFolder folder;
    const std::string path = folder.Path() + "/state";
    ConfigMemory first = ConfigMemory::Factory(Model::ZK4410, 3, 5);
    // Two cells written far apart, so that the round trip is checked across the memory and not
    // just at its start.
    first.Write(9215, 0x42);
    first.Write(63, 77);
    const std::vector<StoredModule> saved{
        {3, Model::ZK4410, first}, {4, Model::ZK4412, ConfigMemory::Factory(Model::ZK4412, 4, 4)}};
    std::string reason;
    ASSERT_TRUE(SaveStateFile(path, saved, reason)) << reason;
    std::vector<StoredModule> loaded;
    ASSERT_EQ(LoadStateFile(path, loaded, reason), StateLoad::Loaded) << reason;
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0].DeclaredAddress, 3);
    EXPECT_EQ(loaded[0].Model, Model::ZK4410);
    EXPECT_TRUE(std::ranges::equal(loaded[0].Config.Bytes(), first.Bytes()));
    EXPECT_EQ(loaded[1].Model, Model::ZK4412);
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

TEST(StateFile, DamagedFilesAreCorruptNeverPartlyLoaded) {
    zktest::TempFolder folder;
    const std::string path = folder.Path() + "/state";
    std::string reason;
    std::vector<StoredModule> loaded;
    // A file that is absent is Missing, which is told apart from Corrupt.
    EXPECT_EQ(LoadStateFile(path, loaded, reason), StateLoad::Missing);

    ASSERT_TRUE(SaveStateFile(path,
                              {{1, Model::ZK4411, ConfigMemory::Factory(Model::ZK4411, 1, 4)},
                               {2, Model::ZK4411, ConfigMemory::Factory(Model::ZK4411, 2, 4)}},
                              reason));
    const std::string good = ReadAll(path);
    const auto pageAt = good.find("page 3 ");
    struct Case {
        const char* What;
        std::string Text;
    };
    std::string badHex = good;
    // Puts a non-hex character inside page 3's data.
    badHex[pageAt + 10] = 'x';
    std::string badModel = good;
    badModel.replace(good.find("4411"), 4, "4413");
    // A negative number is no address or page, however a stream would wrap it
    // (-4294967295 to 1).
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const Case cases[] = {
        {"empty", ""},
        {"binary", std::string("\x00\xff\x13", 3)},
        {"truncated", good.substr(0, good.size() / 2)},
        {"no end", good.substr(0, good.size() - 4)},
        {"bad hex", badHex},
        {"bad model", badModel},
        {"short page", good.substr(0, pageAt + 20) + "\n" + good.substr(pageAt + 20)},
        {"trailing data", good + "module 3 4410\n"},
        {"address -1", replaced("module 1 ", "module -1 ")},
        {"address -4294967295", replaced("module 1 ", "module -4294967295 ")},
        {"address +1", replaced("module 1 ", "module +1 ")},
        {"address 256", replaced("module 1 ", "module 256 ")},
        {"page -4294967293", replaced("page 3 ", "page -4294967293 ")},
    };
    for (const Case& c : cases) {
        WriteAll(path, c.Text);
        // loaded is filled before each attempt, so that a failed load is seen to empty it and not
        // to leave anything over.
        loaded.assign(1, {1, Model::ZK4411, ConfigMemory::Factory(Model::ZK4411, 1, 4)});
        EXPECT_EQ(LoadStateFile(path, loaded, reason), StateLoad::Corrupt) << c.What;
        EXPECT_TRUE(loaded.empty()) << c.What;
        EXPECT_FALSE(reason.empty());
    }
    // A folder at the path counts as Corrupt, not as Missing.
    EXPECT_EQ(LoadStateFile(folder.Path(), loaded, reason), StateLoad::Corrupt);  // a folder
}

// A link planted at any name a save might use for its temporary file is never
// written through.
TEST(StateFile, SaveNeverWritesThroughAPlantedLink) {
    zktest::TempFolder folder;
    const std::string path = folder.Path() + "/state";
    const std::string victim = folder.Path() + "/victim";
    WriteAll(victim, "precious\n");
    // Plants a link at the name a save by this process would use for its temporary file.
    const std::string planted = path + ".tmp" + std::to_string(getpid());
    std::filesystem::create_symlink(victim, planted);
    std::string reason;
    ASSERT_TRUE(SaveStateFile(
        path, {{1, Model::ZK4411, ConfigMemory::Factory(Model::ZK4411, 1, 4)}}, reason))
        << reason;
    // The victim is unchanged, and the state path is a regular file that loads.
    EXPECT_EQ(ReadAll(victim), "precious\n");
    EXPECT_FALSE(std::filesystem::is_symlink(path));
    std::vector<StoredModule> loaded;
    EXPECT_EQ(LoadStateFile(path, loaded, reason), StateLoad::Loaded) << reason;
}

// A simulator reachable over IPv4 UDP only, with a state file.
std::unique_ptr<Simulator> StartWithState(const std::string& stateFile, std::string& error) {
    // IPv4 UDP only, on the bound port that UdpPort() reports, with the given state file.
    SimulatorOptions options;
    options.ComPorts.clear();
    options.Cards = false;
    options.UdpHost6.clear();
    options.UdpPort = 0;
    options.StateFile = stateFile;
    return Simulator::Start(options, error);
}

TEST(StateFile, ConfigurationSurvivesARestartAndNewAddressTakesEffect) {
    zktest::RuntimeFolderScope runtime;
    zktest::TempFolder folder;
    const std::string stateFile = folder.Path() + "/modules.state";
    std::string error;
    {
        auto simulator = StartWithState(stateFile, error);
        ASSERT_TRUE(simulator) << error;
        EXPECT_TRUE(simulator->Warnings().empty());
        auto client = zksimtest::DatagramClient::Udp("127.0.0.1", false, simulator->UdpPort());
        // Writes 11 to config byte 5 and 9 to byte 63, which holds the module's address.
        ASSERT_TRUE(client.Exchange(MakeFrame(1, zk::cmdWriteConfig, 0, 5, 5, 11, 11)));
        ASSERT_TRUE(client.Exchange(MakeFrame(1, zk::cmdWriteConfig, 0, 63, 63, 9, 9)));
        // Still at address 1 until the next start.
        const auto readBack = client.Exchange(MakeFrame(1, zk::cmdReadConfig, 0, 63, 63));
        ASSERT_TRUE(readBack);
        EXPECT_EQ((*readBack)[6], 9);
        // Saved at the write, not only at the stop.
        std::vector<StoredModule> stored;
        std::string reason;
        ASSERT_EQ(LoadStateFile(stateFile, stored, reason), StateLoad::Loaded);
        EXPECT_EQ(stored.at(0).Config.Read(63), 9);
    }
    auto simulator = StartWithState(stateFile, error);
    ASSERT_TRUE(simulator) << error;
    auto client = zksimtest::DatagramClient::Udp("127.0.0.1", false, simulator->UdpPort());
    // After the restart, address 1 is silent and the module answers at 9 with byte 5 still holding
    // 11.
    EXPECT_FALSE(client.Exchange(MakeFrame(1, zk::cmdReadConfig, 0, 5, 5), 300));
    const auto reply = client.Exchange(MakeFrame(9, zk::cmdReadConfig, 0, 5, 5));
    ASSERT_TRUE(reply);
    EXPECT_EQ((*reply)[0], 9);
    EXPECT_EQ((*reply)[6], 11);
    EXPECT_EQ(simulator->ConfigByte(9, 5), 11);
}

// Whatever stands at the state file's name and is no state file belongs to
// the user: the start is refused and it stays as it was.
TEST(StateFile, NoStateFileIsRefusedAndLeftAsItIs) {
    zktest::RuntimeFolderScope runtime;
    zktest::TempFolder folder;
    const std::string stateFile = folder.Path() + "/modules.state";
    // Damaged text: the page data is not hex, so the load would be Corrupt.
    const std::string damaged = "zkmodsim-state 1\nmodule 1 4411\npage 0 zz\n";
    WriteAll(stateFile, damaged);
    std::string error;
    EXPECT_FALSE(StartWithState(stateFile, error));
    EXPECT_NE(error.find(stateFile), std::string::npos) << error;
    EXPECT_EQ(ReadAll(stateFile), damaged);

    // A state file in a folder that does not exist also refuses the start, and its path appears in
    // the error.
    EXPECT_FALSE(StartWithState(folder.Path() + "/missing/modules.state", error));
    EXPECT_NE(error.find("missing/modules.state"), std::string::npos) << error;
}

}  // namespace
}  // namespace zksim

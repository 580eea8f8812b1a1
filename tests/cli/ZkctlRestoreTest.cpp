// zkctl restore as a technician relies on it: the module's state is kept in a
// file of its own just before the first write and in no other case, a named
// file is replaced only with --force, a backup the module cannot take is
// refused before anything is written, an interrupted restore says how far it
// got and how to go back, and a line that loses replies does not fail it.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "ZkctlFixture.h"
#include "protocol/ConfigMap.h"
#include "service/BackupFile.h"

namespace {

namespace fs = std::filesystem;
using zk::cli::ExitCode;
using zktest::Outcome;
using zktest::Zkctl;

std::string Contents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

std::size_t EntriesIn(const std::string& folder) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// The file named after "Záloha modulu před obnovou: " in the output.
std::string UndoFileOf(const std::string& out) {
    const std::string label = "Záloha modulu před obnovou: ";
    const auto at = out.find(label);
    if (at == std::string::npos) return {};
    const auto start = at + label.size();
    return out.substr(start, out.find('\n', start) - start);
}

TEST_F(Zkctl, ThePreRestoreBackupIsAFileOfItsOwnWrittenOnlyBeforeAWrite) {
    fs::create_directory(Path("zalohy"));
    ASSERT_EQ(Run({"config", "set", "range", "AIN2", "+/- 1V ss"}).Code, 0);
    ASSERT_EQ(Run({"backup", Path("zalohy/prvni.json")}).Code, 0);
    ASSERT_EQ(Run({"config", "set", "range", "AIN4", "5V st"}).Code, 0);
    ASSERT_EQ(Run({"backup", Path("zalohy/druha.json")}).Code, 0);

    // Other files at the names a backup of module 2 gets in the coming seconds.
    std::vector<std::string> others;
    const std::time_t now = std::time(nullptr);
    for (std::time_t second = now; second < now + 30; ++second) {
        std::tm local{};
        localtime_r(&second, &local);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
        others.push_back(Path("zalohy/pred-obnovou-ZK-4411-adresa-2-") + stamp + ".json");
        std::ofstream(others.back()) << "cizí soubor";
    }
    const std::size_t before = EntriesIn(Path("zalohy"));

    const Outcome dry = Run({"-a", "2", "restore", "--dry-run", Path("zalohy/prvni.json")});
    EXPECT_EQ(dry.Code, 0) << dry.Err;
    EXPECT_EQ(dry.Out, "AIN2 rozsah: +/- 10V ss → +/- 1V ss\nNic nebylo zapsáno.\n");
    const Outcome declined =
        Run({"-a", "2", "restore", "--confirm", Path("zalohy/prvni.json")}, "n\n");
    EXPECT_EQ(declined.Code, 0) << declined.Err;
    EXPECT_EQ(EntriesIn(Path("zalohy")), before);

    // Two restores within a second or two: two files, neither over another.
    const Outcome first = Run({"-a", "2", "restore", Path("zalohy/prvni.json")});
    ASSERT_EQ(first.Code, 0) << first.Err;
    const Outcome second = Run({"-a", "2", "restore", Path("zalohy/druha.json")});
    ASSERT_EQ(second.Code, 0) << second.Err;
    EXPECT_EQ(EntriesIn(Path("zalohy")), before + 2);
    for (const std::string& other : others) EXPECT_EQ(Contents(other), "cizí soubor") << other;

    const zk::LoadedBackup beforeFirst = zk::LoadBackupFile(UndoFileOf(first.Out));
    const zk::LoadedBackup beforeSecond = zk::LoadBackupFile(UndoFileOf(second.Out));
    ASSERT_TRUE(beforeFirst.Snapshot) << first.Out << beforeFirst.Error;
    ASSERT_TRUE(beforeSecond.Snapshot) << second.Out << beforeSecond.Error;
    EXPECT_EQ(beforeFirst.Snapshot->Config.InputRange[2], 0);   // the module as it was
    EXPECT_EQ(beforeSecond.Snapshot->Config.InputRange[2], 3);  // after the first restore
    EXPECT_EQ(Sim().ConfigByte(2, 4), 8);
}

TEST_F(Zkctl, AnUndoFileThatExistsIsReplacedOnlyWithForce) {
    ASSERT_EQ(Run({"config", "set", "range", "AIN2", "+/- 1V ss"}).Code, 0);
    ASSERT_EQ(Run({"backup", Path("zdroj.json")}).Code, 0);
    const std::string backup = Contents(Path("zdroj.json"));
    std::ofstream(Path("pred.json")) << "jiný soubor";

    // Also the very backup being restored.
    for (const std::string& undo : {Path("pred.json"), Path("zdroj.json")}) {
        const Outcome r = Run({"-a", "2", "restore", "--undo", undo, Path("zdroj.json")});
        EXPECT_EQ(r.Code, ExitCode::kExitFile);
        EXPECT_EQ(r.Err, "zkctl: soubor " + undo + " už existuje (přepíše ho volba --force)\n");
    }
    EXPECT_EQ(Contents(Path("pred.json")), "jiný soubor");
    EXPECT_EQ(Contents(Path("zdroj.json")), backup);
    EXPECT_EQ(Sim().ConfigByte(2, 2), 0);

    const Outcome forced =
        Run({"-a", "2", "restore", "--force", "--undo", Path("pred.json"), Path("zdroj.json")});
    ASSERT_EQ(forced.Code, 0) << forced.Err;
    const zk::LoadedBackup undo = zk::LoadBackupFile(Path("pred.json"));
    ASSERT_TRUE(undo.Snapshot) << undo.Error;
    EXPECT_EQ(undo.Snapshot->Config.InputRange[2], 0);
    EXPECT_EQ(Sim().ConfigByte(2, 2), 3);
}

// What `config set` refuses, a restore refuses as well: before the first
// write, with nothing written to the module or to a file.
TEST_F(Zkctl, RestoreRefusesWhatTheModuleDoesNotTake) {
    ASSERT_EQ(Run({"backup", Path("zdroj.json")}).Code, 0);
    const zk::LoadedBackup taken = zk::LoadBackupFile(Path("zdroj.json"));
    ASSERT_TRUE(taken.Snapshot) << taken.Error;
    struct Case {
        const char* What;
        std::function<void(zk::ModuleSnapshot&)> Edit;
        std::vector<std::string> Options;
        std::string Message;
    };
    const Case cases[] = {
        {"a current range on a voltage input",
         [](zk::ModuleSnapshot& s) { s.Config.InputRange[0] = 6; },
         {},
         "zkctl: obnova: Záloha: rozsah +/- 25mA ss nepatří ke vstupu AIN0 modulu ZK-4411; nic "
         "nebylo zapsáno.\n"},
        {"speed code 9, taken over",
         [](zk::ModuleSnapshot& s) { s.Config.BaudCode = 9; },
         {"--address-speed"},
         "zkctl: obnova: Záloha: rychlost s kódem 9 modul nezná; nic nebylo zapsáno.\n"},
        {"speed code 9 with a range to write",
         [](zk::ModuleSnapshot& s) {
             s.Config.BaudCode = 9;
             s.Config.InputRange[2] = 3;
         },
         {},
         "zkctl: obnova: Záloha: rychlost s kódem 9 modul nezná; nic nebylo zapsáno.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        zk::ModuleSnapshot edited = *taken.Snapshot;
        c.Edit(edited);
        std::ofstream(Path("upravena.json"), std::ios::trunc) << zk::SnapshotToJson(edited);
        const std::size_t files = EntriesIn(folder.Path());
        std::vector<std::string> arguments{"-a", "2", "restore"};
        arguments.insert(arguments.end(), c.Options.begin(), c.Options.end());
        arguments.push_back(Path("upravena.json"));
        const Outcome r = Run(arguments);
        EXPECT_EQ(r.Code, ExitCode::kExitWrite);
        EXPECT_EQ(r.Err, c.Message);
        EXPECT_EQ(EntriesIn(folder.Path()), files);
        EXPECT_EQ(Sim().ConfigByte(2, 0), 0);
        EXPECT_EQ(Sim().ConfigByte(2, 2), 0);
        EXPECT_EQ(Sim().ConfigByte(2, zk::cfgBaudCode), 5);
        EXPECT_EQ(Sim().ConfigByte(2, zk::cfgModuleAddress), 2);
    }
}

TEST_F(Zkctl, AnInterruptedRestoreSaysHowFarItGotAndHowToGoBack) {
    for (const char* input : {"AIN2", "AIN4", "AIN5"})
        ASSERT_EQ(Run({"config", "set", "range", input, "+/- 1V ss"}).Code, 0);
    ASSERT_EQ(Run({"backup", Path("zdroj.json")}).Code, 0);

    FaultAt(zksim::Fault::RefuseConfigWrite, 2);  // the second cell is not kept
    const Outcome r = Run({"-a", "2", "restore", "--undo", Path("pred.json"), Path("zdroj.json")});
    Sim().SetFaults({});
    EXPECT_EQ(r.Code, ExitCode::kExitMismatch);
    EXPECT_EQ(r.Err,
              "zkctl: obnova: Chyba zápisu dat. (AIN4 rozsah); zapsáno a ověřeno buněk: 1 z 3; "
              "stav před obnovou vrátí obnova ze souboru " +
                  Path("pred.json") + "\n");
    EXPECT_EQ(Sim().ConfigByte(2, 2), 3);

    // As it says: the file puts the module back.
    const Outcome back = Run({"-a", "2", "restore", Path("pred.json")});
    ASSERT_EQ(back.Code, 0) << back.Err;
    EXPECT_EQ(Sim().ConfigByte(2, 2), 0);
    EXPECT_EQ(Run({"-a", "2", "diff", Path("pred.json")}).Code, 0);
}

// Two ZK-4411 at 115200 Bd, where a lost reply costs little time.
class ZkctlOnAFastLine : public Zkctl {
protected:
    std::vector<zksim::ModuleSpec> Modules() const override {
        return {{1, zksim::Model::ZK4411, "1.03", 8, {}, {}, {}},
                {2, zksim::Model::ZK4411, "1.03", 8, {}, {}, {}}};
    }
    // Every fifth reply lost: a fifth of the replies, never two in a row.
    // Modbus RTU with a short reply time-out: a lost reply costs some 50 ms.
    Outcome Lossy(std::vector<std::string> arguments) {
        zksim::FaultPlan plan;
        plan.Rules.push_back({zksim::Fault::NoReply, 0.0, 0, 5});
        Sim().SetFaults(plan);
        arguments.insert(arguments.begin(),
                         {"-i", "modbus", "-p", "1", "-s", "115200", "-t", "40"});
        const Outcome outcome = Run(arguments);
        Sim().SetFaults({});
        return outcome;
    }
};

// Every step works on such a line, and says how often it asked again. The
// default retries carry `info` and `config set`; the long runs (some 1200
// exchanges each) get two more, since on a loaded machine a reply now and
// then comes later than the short time-out besides the ones lost.
TEST_F(ZkctlOnAFastLine, ALineThatLosesAFifthOfTheRepliesStillServes) {
    ASSERT_EQ(Run({"config", "set", "range", "AIN2", "+/- 1V ss"}).Code, 0);

    // Identification 1-3, address 4, speed 5: the speed is asked twice.
    const Outcome info = Lossy({"--json", "info"});
    ASSERT_EQ(info.Code, 0) << info.Err;
    EXPECT_GE(nlohmann::json::parse(info.Out)["retries"].get<unsigned>(), 1u);
    // Identification 1-3, the write 4, its read-back 5: read again.
    const Outcome set = Lossy({"config", "set", "range", "AIN3", "5V st"});
    ASSERT_EQ(set.Code, 0) << set.Err;
    EXPECT_NE(set.Out.find("\nOpakováno výměn: "), std::string::npos) << set.Out;
    EXPECT_EQ(Sim().ConfigByte(1, 3), 8);

    const Outcome backup = Lossy({"--retries", "4", "backup", Path("zdroj.json")});
    ASSERT_EQ(backup.Code, 0) << backup.Err;
    EXPECT_NE(backup.Out.find("\nOpakováno výměn: "), std::string::npos) << backup.Out;
    const zk::LoadedBackup taken = zk::LoadBackupFile(Path("zdroj.json"));
    ASSERT_TRUE(taken.Snapshot) << taken.Error;
    EXPECT_EQ(taken.Snapshot->Config.InputRange[2], 3);

    const Outcome restore =
        Lossy({"--retries", "4", "--json", "-a", "2", "restore", Path("zdroj.json")});
    ASSERT_EQ(restore.Code, 0) << restore.Err;
    const auto json = nlohmann::json::parse(restore.Out);
    EXPECT_EQ(json["written"], 2);
    EXPECT_GE(json["retries"].get<unsigned>(), 240u);  // of some 1210 exchanges
    EXPECT_EQ(Sim().ConfigByte(2, 2), 3);
    EXPECT_EQ(Sim().ConfigByte(2, 3), 8);
    EXPECT_EQ(Run({"-a", "2", "diff", Path("zdroj.json")}).Code, 0);
}

}  // namespace

// Backup, comparison and restore against a scripted module: what a backup
// reads, the file's named fields and raw bytes, what counts as a damaged
// file, the differences in words, and what a restore writes or refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <regex>

#include "FakeModuleLink.h"
#include "TempFolder.h"
#include "protocol/ConfigMap.h"
#include "service/BackupFile.h"
#include "service/ModuleRestore.h"
#include "service/SnapshotCompare.h"

namespace {

using Json = nlohmann::ordered_json;

// A scripted module that also identifies itself.
class ScriptedModule : public zktest::FakeModuleLink {
public:
    // Identify returns this text four characters per call. Parameter 0 gives characters 0 to 3, 1
    // gives 4 to 7 and 2 gives 8 to 11, so the twelve characters come in three parts.
    std::string Identity = "ZK-4411 1.03";

    zk::ModuleReply Exchange(std::uint8_t command, std::uint8_t parameter,
                             const zk::FrameData& request) override {
        if (command != zk::cmdIdentify)
            return FakeModuleLink::Exchange(command, parameter, request);
        // The base exchange runs first, so identify calls are logged and can be failed like any
        // other call; only the data of a good reply is replaced.
        zk::ModuleReply reply = FakeModuleLink::Exchange(command, parameter, request);
        if (!reply.Ok()) return reply;
        const auto at = parameter * 4u;
        const auto byte = [&](unsigned i) { return static_cast<std::uint8_t>(Identity[at + i]); };
        // The reply data is a zero byte followed by the four characters of the requested part.
        reply.Data = {0, byte(0), byte(1), byte(2), byte(3)};
        return reply;
    }
};

// Records the last progress report and can stop a transfer. KeepGoing counts its calls and returns
// false on call number StopAfter, so with StopAfter 40 calls 1 to 39 go on and call 40 stops.
struct Counting : zk::TransferObserver {
    std::size_t LastDone = 0, LastTotal = 0, Calls = 0;
    std::size_t StopAfter = 0;  // 0: never
    void Progress(std::size_t done, std::size_t total) override {
        LastDone = done;
        LastTotal = total;
    }
    // When StopAfter is 0 the short-circuit never touches Calls.
    bool KeepGoing() override { return StopAfter == 0 || ++Calls < StopAfter; }
};

// A ZK-4411 with settings and calibration of its own.
zk::ModuleSnapshot SampleSnapshot() {
    zk::ModuleSnapshot s;
    // The type is padded to eight characters, so type plus version make up the twelve characters
    // that the identify reads return.
    s.Identity = {"ZK-4411 ", "1.03"};
    s.Config.Address = 5;
    s.Config.BaudCode = 5;
    // Inputs 0 to 5 get range codes 0 to 5 and inputs 6 to 11 get 13. The restore tests show that
    // code 13 is taken by AIN11 and refused for AIN1.
    for (unsigned i = 0; i < 12; ++i)
        s.Config.InputRange[i] = static_cast<std::uint8_t>(i < 6 ? i : 13);
    s.Config.DinNegation = {0xFF, 0x20, 0x00, 0x81};
    s.Config.DoutNegation = {0x01, 0xFF, 0xFF, 0x00};
    s.Config.DoutInitialState = {0x80, 0x00, 0x0F, 0x00};
    for (unsigned i = 0; i < 12; ++i)
        for (unsigned r = 0; r < 14; ++r)
            s.Calibration[i][r] = zk::EncodeCalibrationBlock(
                {static_cast<std::int16_t>(int(i) - int(r)), static_cast<std::uint16_t>(9990 + r),
                 10000, static_cast<std::uint8_t>(r < 3 ? 0x83 : 0x84)});
    return s;
}

void Load(ScriptedModule& module, const zk::ModuleSnapshot& s) {
    // Every cell the snapshot covers is copied into the fake module, and the identify text is
    // rebuilt from type plus version, so reading the module yields the snapshot back.
    for (const std::uint16_t cell : zk::SnapshotCells()) module.Cells[cell] = zk::CellOf(s, cell);
    module.Identity = s.Identity.Type + s.Identity.Version;
}

TEST(Backup, ReadsIdentityAndEveryCellAndWritesNothing) {
    ScriptedModule module;
    const zk::ModuleSnapshot sample = SampleSnapshot();
    Load(module, sample);
    Counting observer;
    zk::ModuleSnapshot read;
    ASSERT_TRUE(zk::ReadModuleSnapshot(module, read, observer).Ok());
    EXPECT_EQ(read, sample);

    // 3 identification parts, 12 ranges, 12 masks, 12 x 14 x 7 calibration bytes, speed, address.
    const std::size_t total = 3 + 12 + 12 + 1176 + 2;
    EXPECT_EQ(module.Exchanges.size(), total);
    EXPECT_EQ(observer.LastDone, total);
    EXPECT_EQ(observer.LastTotal, total);
    for (const auto& e : module.Exchanges) EXPECT_NE(e.Command, zk::cmdWriteConfig);
    const auto trace = module.CellTrace();
    // The trace lists cell accesses only, without the identify calls: the 12 ranges sit at indexes
    // 0 to 11, and the initial-state cells follow.
    EXPECT_EQ(trace[12].second, zk::cfgDoutInitialBase);
    EXPECT_EQ(trace[24].second, zk::CalBlockAddress(0, 0));
    EXPECT_EQ(trace[24 + 7].second, zk::CalBlockAddress(0, 1));  // byte 7 is the module's
    EXPECT_EQ(trace[trace.size() - 2].second, zk::cfgBaudCode);
    EXPECT_EQ(trace.back().second, zk::cfgModuleAddress);
}

TEST(Backup, StopsAndFailsWhereItShould) {
    ScriptedModule module;
    Counting stopping;
    stopping.StopAfter = 40;
    zk::ModuleSnapshot read;
    zk::ServiceResult result = zk::ReadModuleSnapshot(module, read, stopping);
    EXPECT_EQ(result.Error, zk::ServiceError::Stopped);
    EXPECT_EQ(module.Exchanges.size(), 40u);
    // Stopping leaves the output snapshot as it was.
    EXPECT_EQ(read, zk::ModuleSnapshot{});

    ScriptedModule failing;
    // Exchange 20 reaches the first DIN negation cell, because 3 identify parts, 12 ranges and 4
    // initial-state cells come before it.
    failing.FailAt[20] = 1;
    Counting observer;
    result = zk::ReadModuleSnapshot(failing, read, observer);
    EXPECT_EQ(result.Error, zk::ServiceError::NoReply);
    // The module's status code is passed on both as a number and in the text.
    EXPECT_EQ(result.Status, 1);
    EXPECT_EQ(result.Text, "chyba 1");
    // After the ranges and the four initial-state cells.
    EXPECT_EQ(result.Cell, zk::cfgDinNegationBase);
    EXPECT_EQ(zk::CellName(result.Cell), "negace DIN0-DIN7");
}

TEST(BackupFile, RoundTripWithReadableFields) {
    const zk::ModuleSnapshot sample = SampleSnapshot();
    const std::string text = zk::SnapshotToJson(sample);
    const zk::LoadedBackup loaded = zk::SnapshotFromJson(text);
    ASSERT_TRUE(loaded.Snapshot) << loaded.Error;
    EXPECT_EQ(*loaded.Snapshot, sample);

    const Json json = Json::parse(text);
    EXPECT_EQ(json["module"]["model"], "ZK-4411");
    EXPECT_EQ(json["module"]["version"], "1.03");
    EXPECT_EQ(json["address"], 5);
    EXPECT_EQ(json["speed"]["baud"], 19200);
    EXPECT_EQ(json["analogInputs"][3]["range"], "+/- 1V ss");
    EXPECT_EQ(json["analogInputs"][7]["range"], "20mA st");
    EXPECT_EQ(json["digitalInputs"][13]["input"], "DIN13");
    // DinNegation[1] is 0x20, which is bit 5 of the second byte, so DIN13 is negated.
    EXPECT_EQ(json["digitalInputs"][13]["negation"], true);
    // DoutInitialState[0] is 0x80, and its bit 7 is DOUT7.
    EXPECT_EQ(json["digitalOutputs"][7]["initialState"], 1);
    // Blocks are listed input by input with 14 ranges each, hence index 14 * 2 + 3 = 31.
    const Json& block = json["calibration"][14 * 2 + 3];  // AIN2, range 3
    EXPECT_EQ(block["input"], "AIN2");
    EXPECT_EQ(block["range"], "+/- 1V ss");
    EXPECT_EQ(block["address"], zk::CalBlockAddress(2, 3));
    EXPECT_EQ(block["offset"], -1);
    EXPECT_EQ(block["gainCode"], 9993);
    // The gain is the gain code divided by the block's second code: 9993 / 10000.
    EXPECT_DOUBLE_EQ(block["gain"].get<double>(), 0.9993);
    EXPECT_EQ(block["exponentCode"], 0x84);
    EXPECT_EQ(block["bytes"], "FF FF 09 27 10 27 84");
    EXPECT_EQ(json["raw"]["identification"], "5A 4B 2D 34 34 31 31 20 31 2E 30 33");
    EXPECT_EQ(json["raw"]["page0"]["63"], "05");
}

TEST(BackupFile, ADamagedFileIsRefusedWithTheReason) {
    // Each case damages a fresh parse of the good file and must be refused with its own message.
    const std::string good = zk::SnapshotToJson(SampleSnapshot());
    struct Case {
        const char* Name;
        std::function<void(Json&)> Damage;
        std::string Message;
    };
    // Named fields are checked against the raw bytes, so editing either side alone is caught.
    // Copying block 0 over block 1 makes one block address appear twice.
    const Case cases[] = {
        {"another format", [](Json& j) { j["format"] = "něco jiného"; },
         "Soubor není záloha konfigurace modulu."},
        {"newer version", [](Json& j) { j["formatVersion"] = 2; },
         "Záloha je ve formátu verze 2, který tento program nezná."},
        {"no raw bytes", [](Json& j) { j.erase("raw"); },
         "Záloha je poškozena: chybí položka \"raw\"."},
        {"bad raw byte", [](Json& j) { j["raw"]["page0"]["3"] = "G1"; },
         "Záloha je poškozena: AIN3 rozsah není bajt."},
        {"missing cell", [](Json& j) { j["raw"]["page0"].erase("62"); },
         "Záloha je poškozena: buňky stránky 0 nejsou úplné."},
        {"range edited", [](Json& j) { j["analogInputs"][3]["range"] = "10V st"; },
         "Záloha je poškozena: AIN3 rozsah nesouhlasí s uloženými bajty."},
        {"raw range edited", [](Json& j) { j["raw"]["page0"]["0"] = "07"; },
         "Záloha je poškozena: AIN0 rozsah nesouhlasí s uloženými bajty."},
        {"bit flipped", [](Json& j) { j["digitalOutputs"][9]["negation"] = false; },
         "Záloha je poškozena: DOUT9 negace nesouhlasí s uloženými bajty."},
        {"gain edited", [](Json& j) { j["calibration"][0]["gainCode"] = 10000; },
         "Záloha je poškozena: kalibrace AIN0 +/- 10V ss nesouhlasí s uloženými bajty."},
        {"block missing", [](Json& j) { j["calibration"].erase(5); },
         "Záloha je poškozena: položka \"calibration\" nemá 168 prvků."},
        {"block twice", [](Json& j) { j["calibration"][1] = j["calibration"][0]; },
         "Záloha je poškozena: kalibrační blok na adrese 7680 nepatří žádnému vstupu a rozsahu "
         "nebo se opakuje."},
        {"short block", [](Json& j) { j["calibration"][2]["bytes"] = "00 00 10 27 10 27"; },
         "Záloha je poškozena: kalibrace AIN0 +/- 2V ss nemá 7 bajtů."},
        {"model edited", [](Json& j) { j["module"]["model"] = "ZK-4412"; },
         "Záloha je poškozena: model nesouhlasí s uloženými bajty."},
        {"address as text", [](Json& j) { j["address"] = "5"; },
         "Záloha je poškozena: položka \"address\" není celé číslo."},
        // 2^32 + 1 and 2^32 + 5 must not pass for 1 and 5 cut to 32 bits.
        {"version beyond its range", [](Json& j) { j["formatVersion"] = 4294967297ULL; },
         "Záloha je poškozena: položka \"formatVersion\" je mimo svůj rozsah."},
        {"address beyond its range", [](Json& j) { j["address"] = 4294967301ULL; },
         "Záloha je poškozena: položka \"address\" je mimo svůj rozsah."},
        {"negative range code", [](Json& j) { j["analogInputs"][0]["rangeCode"] = -1; },
         "Záloha je poškozena: položka \"rangeCode\" je mimo svůj rozsah."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Json json = Json::parse(good);
        c.Damage(json);
        const zk::LoadedBackup loaded = zk::SnapshotFromJson(json.dump());
        EXPECT_FALSE(loaded.Snapshot);
        EXPECT_EQ(loaded.Error, c.Message);
    }
    // Truncated text, an empty string and a JSON array are all treated as not being a backup at
    // all.
    for (const std::string& text :
         {good.substr(0, good.size() / 2), std::string(), std::string("[1, 2]")}) {
        EXPECT_EQ(zk::SnapshotFromJson(text).Error, "Soubor není záloha konfigurace modulu.");
    }
}

TEST(BackupFile, SavedAndLoadedThroughAFile) {
    zktest::TempFolder folder;
    const zk::ModuleSnapshot sample = SampleSnapshot();
    const std::string name = zk::BackupFileName(folder.Path(), sample);
    // rfind from position 0 returning 0 means the name starts with the prefix.
    EXPECT_EQ(name.rfind(folder.Path() + "/zaloha-ZK-4411-adresa-5-", 0), 0u) << name;
    std::string error;
    ASSERT_TRUE(zk::SaveBackupFile(name, sample, zk::ExistingFile::Refuse, error)) << error;
    const zk::LoadedBackup loaded = zk::LoadBackupFile(name);
    ASSERT_TRUE(loaded.Snapshot) << loaded.Error;
    EXPECT_EQ(*loaded.Snapshot, sample);
}

// A backup's name says which module it holds and when it was made, and is a
// plain file name whatever the module's type text.
TEST(BackupFile, NamedAfterTheModuleAndTheTime) {
    struct Case {
        std::string Model;
        unsigned Address;
        std::string Kind;
        std::string Start;
    };
    // An empty model becomes modul. A space, a slash and a control byte each become an underscore,
    // so the third model turns into ZK_44_1_.
    const Case cases[] = {
        {"ZK-4411", 5, "zaloha", "zaloha-ZK-4411-adresa-5-"},
        {"", 1, "zaloha", "zaloha-modul-adresa-1-"},
        {"ZK 44/1\x01", 255, "pred-obnovou", "pred-obnovou-ZK_44_1_-adresa-255-"},
    };
    for (const Case& c : cases) {
        const std::string name = zk::BackupFileName("/data", c.Model, c.Address, c.Kind);
        EXPECT_TRUE(
            std::regex_match(name, std::regex("/data/" + c.Start + "[0-9]{8}-[0-9]{6}\\.json")))
            << name;
    }
}

// What a technician reads when a file cannot be saved or read: Czech, and the
// failing step's own reason.
TEST(BackupFile, FileErrorsInCzech) {
    zktest::TempFolder folder;
    const zk::ModuleSnapshot sample = SampleSnapshot();
    const std::string existing = folder.Path() + "/zaloha.json";
    // This content must survive the Refuse case below.
    std::ofstream(existing) << "původní";
    const std::string subfolder = folder.Path() + "/složka";
    std::filesystem::create_directory(subfolder);
    struct Case {
        std::string Path;
        zk::ExistingFile Existing;
        std::string Reason;
    };
    const Case cases[] = {
        {folder.Path() + "/chybí/zaloha.json", zk::ExistingFile::Replace,
         "soubor nebo složka neexistuje"},
        {existing, zk::ExistingFile::Refuse, "soubor už existuje"},
        // Once a rename that failed reported an error left over from an
        // earlier call ("Inappropriate ioctl for device").
        {subfolder, zk::ExistingFile::Replace, "není obyčejný soubor"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(zk::SaveBackupFile(c.Path, sample, c.Existing, error)) << c.Path;
        // Each message names the path and gives the reason from the step that failed.
        EXPECT_EQ(error, "Zálohu nelze uložit do " + c.Path + ": " + c.Reason + ".");
    }
    std::ifstream kept(existing);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "původní");

    EXPECT_EQ(
        zk::LoadBackupFile(folder.Path() + "/nic.json").Error,
        "Soubor " + folder.Path() + "/nic.json nelze otevřít: soubor nebo složka neexistuje.");
    EXPECT_EQ(zk::LoadBackupFile(subfolder).Error,
              "Soubor " + subfolder + " nelze otevřít: je to složka.");
}

TEST(Compare, DifferencesNamedByMeaning) {
    const zk::ModuleSnapshot a = SampleSnapshot();
    // Equal snapshots give no differences.
    EXPECT_TRUE(zk::CompareSnapshots(a, a).empty());

    zk::ModuleSnapshot b = a;
    b.Identity.Version = "1.04";
    b.Config.InputRange[3] = 7;
    b.Config.DinNegation[0] = 0xDF;       // DIN5 off
    b.Config.DoutInitialState[0] = 0x81;  // DOUT0 on
    b.Config.Address = 9;
    b.Config.BaudCode = 8;
    b.Calibration[0][0] = zk::EncodeCalibrationBlock({-12, 9998, 10000, 0x83});
    // Byte 6 of a block is the exponent, so this changes AIN0's range 1 from 0x83 to 0x84.
    b.Calibration[0][1][6] = 0x84;
    std::vector<std::string> texts;
    // Address and speed differ too, but without the option they are left out. A single block can
    // give more than one line, as block 0 does for offset and gain.
    for (const auto& d : zk::CompareSnapshots(a, b)) texts.push_back(d.Text());
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "verze: 1.03 → 1.04",
                         "AIN3 rozsah: +/- 1V ss → 10V st",
                         "DIN5 negace: ano → ne",
                         "DOUT0 počáteční stav: 0 → 1",
                         "kalibrace AIN0 +/- 10V ss: offset 0 → -12",
                         "kalibrace AIN0 +/- 10V ss: zesílení 0.9990 → 0.9998",
                         "kalibrace AIN0 +/- 5V ss: exponent 0x83 → 0x84",
                     }));

    zk::CompareOptions options;
    options.AddressAndSpeed = true;
    options.DecimalSeparator = ",";
    const auto withAddress = zk::CompareSnapshots(a, b, options);
    // With the option, address and speed come right after the version, which moves the gain line
    // from index 5 to index 7.
    EXPECT_EQ(withAddress[1].Text(), "adresa modulu: 5 → 9");
    // Speed code 8 is shown as 115200.
    EXPECT_EQ(withAddress[2].Text(), "rychlost: 19200 Bd → 115200 Bd");
    EXPECT_EQ(withAddress[7].Text(), "kalibrace AIN0 +/- 10V ss: zesílení 0,9990 → 0,9998");
}

TEST(Compare, EqualGainsInOtherCodesShowTheCodes) {
    zk::ModuleSnapshot a = SampleSnapshot(), b = a;
    // Both gains are 1.0000 at four decimals but their codes differ, so the codes are added to
    // tell them apart.
    a.Calibration[11][13] = zk::EncodeCalibrationBlock({0, 10000, 10000, 0x86});
    b.Calibration[11][13] = zk::EncodeCalibrationBlock({0, 20000, 20000, 0x86});
    const auto differences = zk::CompareSnapshots(a, b);
    ASSERT_EQ(differences.size(), 1u);
    EXPECT_EQ(differences[0].Text(),
              "kalibrace AIN11 20mA st: zesílení 1.0000 (10000/10000) → 1.0000 (20000/20000)");

    b = a;
    b.Identity.Type = "ZK-4412 ";
    // A range code with no name is shown as its code.
    b.Config.InputRange[0] = 200;
    std::vector<std::string> texts;
    for (const auto& d : zk::CompareSnapshots(a, b)) texts.push_back(d.Text());
    EXPECT_EQ(texts, (std::vector<std::string>{"model: ZK-4411 → ZK-4412",
                                               "AIN0 rozsah: +/- 10V ss → kód 200"}));
}

TEST(Restore, WritesOnlyTheCellsThatDifferAddressAndSpeedLast) {
    const zk::ModuleSnapshot module = SampleSnapshot();
    zk::ModuleSnapshot backup = module;
    // Equal snapshots need no writes, even with address and speed included.
    EXPECT_TRUE(zk::RestoreWrites(module, backup, true).empty());
    backup.Config.Address = 7;
    backup.Config.BaudCode = 4;
    backup.Config.InputRange[11] = 7;
    backup.Calibration[3][2][1] = 0x55;
    // Without the flag, only the differing range and calibration byte are written.
    EXPECT_EQ(zk::RestoreWrites(module, backup, false),
              (std::vector<zk::CellWrite>{
                  {11, 7}, {static_cast<std::uint16_t>(zk::CalBlockAddress(3, 2) + 1), 0x55}}));
    // With the flag, speed and then address are appended after the other writes.
    const auto all = zk::RestoreWrites(module, backup, true);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[2], (zk::CellWrite{zk::cfgBaudCode, 4}));
    EXPECT_EQ(all[3], (zk::CellWrite{zk::cfgModuleAddress, 7}));
}

TEST(Restore, OnlyIntoAModuleOfTheSameKnownModel) {
    struct Case {
        std::string Module;
        std::string Backup;
        std::string Message;  // empty: accepted
    };
    // In the second case a differing eighth character is accepted. An unknown model on either side
    // is refused with its own message, and the padding spaces are dropped from the names in
    // messages.
    const Case cases[] = {
        {"ZK-4411 ", "ZK-4411 ", ""},
        {"ZK-4411x", "ZK-4411 ", ""},
        {"ZK-4411 ", "ZK-4412 ",
         "Záloha je z modulu ZK-4412, připojen je ZK-4411; nic nebylo zapsáno."},
        {"RIO-8   ", "ZK-4410 ", "Připojený modul RIO-8 program nezná; nic nebylo zapsáno."},
        {"ZK-4410 ", "RIO-8   ",
         "Záloha je z modulu RIO-8, který program nezná; nic nebylo zapsáno."},
    };
    for (const Case& c : cases) {
        zk::ModuleSnapshot backup;
        backup.Identity = {c.Backup, "1.03"};
        const zk::ServiceResult result = zk::CheckSameModel({c.Module, "1.03"}, backup);
        EXPECT_EQ(result.Ok(), c.Message.empty()) << c.Module;
        EXPECT_EQ(result.Text, c.Message);
    }
}

// The backup differs from the loaded module in one range, one calibration byte and the address.
// Default options leave the address out, so two writes are planned.
class RestoreIntoModule : public ::testing::Test {
protected:
    void SetUp() override {
        Load(module, SampleSnapshot());
        backup = SampleSnapshot();
        backup.Config.InputRange[2] = 9;
        backup.Calibration[5][5][0] = 0x42;
        backup.Config.Address = 77;
    }
    zk::ServiceResult Prepare() { return zk::PrepareRestore(module, backup, {}, plan, observer); }

    zktest::TempFolder folder;
    ScriptedModule module;
    zk::ModuleSnapshot backup;
    zk::RestorePlan plan;
    Counting observer;
};

TEST_F(RestoreIntoModule, ShowsTheChangesAndKeepsTheModuleAsItWasBeforeWriting) {
    ASSERT_TRUE(Prepare().Ok());
    for (const auto& e : module.Exchanges) EXPECT_NE(e.Command, zk::cmdWriteConfig);
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));  // preparing saves nothing
    // The undo backup is written into the given folder from plan.Module, the module as it was read
    // before any write.
    ASSERT_TRUE(zk::SaveUndoBackup({folder.Path(), {}}, plan).Ok());
    EXPECT_EQ(plan.Module, SampleSnapshot());
    ASSERT_EQ(plan.Differences.size(), 2u);
    // The module's range code 2 against the backup's 9.
    EXPECT_EQ(plan.Differences[0].Text(), "AIN2 rozsah: +/- 2V ss → 2V st");
    EXPECT_EQ(plan.Writes.size(), 2u);
    const zk::LoadedBackup undo = zk::LoadBackupFile(plan.UndoFile);
    ASSERT_TRUE(undo.Snapshot) << undo.Error;
    EXPECT_EQ(*undo.Snapshot, SampleSnapshot());
    EXPECT_EQ(plan.UndoFile.rfind(folder.Path() + "/pred-obnovou-ZK-4411-adresa-5-", 0), 0u)
        << plan.UndoFile;

    // Clearing the log leaves only the writes and their read-backs in the trace.
    module.Exchanges.clear();
    ASSERT_TRUE(zk::WriteCells(module, plan.Writes, observer).Ok());
    EXPECT_EQ(module.Cells[2], 9);
    EXPECT_EQ(module.Cells[zk::CalBlockAddress(5, 5)], 0x42);
    // The backup's address 77 was not written.
    EXPECT_EQ(module.Cells[zk::cfgModuleAddress], 5);
    // Each cell written, then read back.
    EXPECT_EQ(module.CellTrace(), (std::vector<std::pair<std::uint8_t, std::uint16_t>>{
                                      {zk::cmdWriteConfig, 2},
                                      {zk::cmdReadConfig, 2},
                                      {zk::cmdWriteConfig, zk::CalBlockAddress(5, 5)},
                                      {zk::cmdReadConfig, zk::CalBlockAddress(5, 5)}}));
}

TEST_F(RestoreIntoModule, AnotherModelIsRefusedAfterTheIdentificationAlone) {
    backup.Identity.Type = "ZK-4410 ";
    const zk::ServiceResult result = Prepare();
    EXPECT_EQ(result.Error, zk::ServiceError::WrongModel);
    // Only the three identification parts were exchanged.
    EXPECT_EQ(module.Exchanges.size(), 3u);
    EXPECT_TRUE(plan.UndoFile.empty());
}

TEST_F(RestoreIntoModule, AnUndoFileThatCannotBeWrittenIsAFileFailure) {
    ASSERT_TRUE(Prepare().Ok());
    // An explicit path inside a missing folder cannot be written, and the plan keeps no undo path.
    const zk::ServiceResult result =
        zk::SaveUndoBackup({{}, folder.Path() + "/chybí/x.json"}, plan);
    EXPECT_EQ(result.Error, zk::ServiceError::File);
    EXPECT_TRUE(plan.UndoFile.empty());
}

// Each undo backup is a file of its own, also within one second: a name that
// is taken (by an earlier one, or by anything else) is never replaced.
TEST_F(RestoreIntoModule, EveryUndoBackupGetsANameOfItsOwn) {
    ASSERT_TRUE(Prepare().Ok());
    const std::string first = zk::BackupFileName(folder.Path(), plan.Module, "pred-obnovou");
    // Dropping the five characters of .json gives the stem for numbered names.
    const std::string stem = first.substr(0, first.size() - 5);
    std::ofstream(first) << "jiný soubor";
    // A dangling link takes the -2 name. The save must skip it rather than write through it, as
    // the check on nikam below shows.
    std::filesystem::create_symlink(folder.Path() + "/nikam", stem + "-2.json");
    std::vector<std::string> saved;
    for (int n = 0; n < 2; ++n) {
        ASSERT_TRUE(zk::SaveUndoBackup({folder.Path(), {}}, plan).Ok());
        saved.push_back(plan.UndoFile);
    }
    // Only when the clock stayed in the same second are the names predictable.
    if (zk::BackupFileName(folder.Path(), plan.Module, "pred-obnovou") == first) {
        // The plain name is taken by the file and -2 by the link, so the two saves get -3 and -4.
        EXPECT_EQ(saved, (std::vector<std::string>{stem + "-3.json", stem + "-4.json"}));
    }
    EXPECT_NE(saved[0], saved[1]);
    for (const std::string& path : saved) EXPECT_TRUE(zk::LoadBackupFile(path).Snapshot) << path;
    std::ifstream kept(first);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "jiný soubor");
    EXPECT_TRUE(std::filesystem::is_symlink(stem + "-2.json"));
    EXPECT_FALSE(std::filesystem::exists(folder.Path() + "/nikam"));

    // A named file is replaced only when asked to.
    EXPECT_EQ(zk::SaveUndoBackup({{}, first}, plan).Error, zk::ServiceError::File);
    ASSERT_TRUE(zk::SaveUndoBackup({{}, first, true}, plan).Ok());
    EXPECT_TRUE(zk::LoadBackupFile(first).Snapshot);
}

// What `config set` refuses, a restore refuses too, before its first write
// and whether or not the cell would be written.
TEST_F(RestoreIntoModule, AValueTheModelDoesNotTakeIsRefusedBeforeAnyWrite) {
    struct Case {
        const char* What;
        std::function<void(zk::ModuleSnapshot&)> Edit;
        std::string Message;
    };
    const Case cases[] = {
        {"a current range on a voltage input",
         [](zk::ModuleSnapshot& s) { s.Config.InputRange[1] = 13; },
         "Záloha: rozsah 20mA st nepatří ke vstupu AIN1 modulu ZK-4411; nic nebylo zapsáno."},
        {"a voltage range on a current input",
         [](zk::ModuleSnapshot& s) { s.Config.InputRange[11] = 7; },
         "Záloha: rozsah 10V st nepatří ke vstupu AIN11 modulu ZK-4411; nic nebylo zapsáno."},
        {"no range at all", [](zk::ModuleSnapshot& s) { s.Config.InputRange[0] = 14; },
         "Záloha: rozsah kód 14 nepatří ke vstupu AIN0 modulu ZK-4411; nic nebylo zapsáno."},
        {"speed code 9", [](zk::ModuleSnapshot& s) { s.Config.BaudCode = 9; },
         "Záloha: rychlost s kódem 9 modul nezná; nic nebylo zapsáno."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        backup = SampleSnapshot();
        c.Edit(backup);
        module.Exchanges.clear();
        // Both settings are tried, so the refusal does not depend on whether the cell would be
        // written.
        for (const bool addressAndSpeed : {false, true}) {
            zk::CompareOptions options;
            options.AddressAndSpeed = addressAndSpeed;
            const zk::ServiceResult result =
                zk::PrepareRestore(module, backup, options, plan, observer);
            EXPECT_EQ(result.Error, zk::ServiceError::WrongModel);
            EXPECT_EQ(result.Text, c.Message);
        }
        // The log is cleared once per case and holds only identify exchanges from both attempts.
        for (const auto& e : module.Exchanges) EXPECT_EQ(e.Command, zk::cmdIdentify);
    }
}

TEST_F(RestoreIntoModule, WriteFailuresByKind) {
    ASSERT_TRUE(Prepare().Ok());
    struct Case {
        std::function<void(ScriptedModule&)> Fault;
        zk::ServiceError Error;
        std::size_t Exchanges;
    };
    // Exchanges alternate write and read-back. Failing exchange 1 fails the first write, and
    // failing exchange 2 loses its read-back. Reading back 8 instead of the written 9 is a
    // mismatch after 2 exchanges, and a wrong calibration read-back is caught at 4, after the
    // first pair passed.
    const Case cases[] = {
        {[](ScriptedModule& m) { m.FailAt[1] = 1; }, zk::ServiceError::WriteFailed, 1},
        {[](ScriptedModule& m) { m.FailAt[2] = 1; }, zk::ServiceError::NoReply, 2},
        {[](ScriptedModule& m) { m.ReadOverride[2] = 8; }, zk::ServiceError::Mismatch, 2},
        {[](ScriptedModule& m) { m.ReadOverride[zk::CalBlockAddress(5, 5)] = 0; },
         zk::ServiceError::Mismatch, 4},
    };
    for (const Case& c : cases) {
        // A fresh module is used for each case, so one case's fault cannot carry over into the
        // next.
        ScriptedModule target;
        Load(target, SampleSnapshot());
        c.Fault(target);
        Counting counting;
        const zk::ServiceResult result = zk::WriteCells(target, plan.Writes, counting);
        EXPECT_EQ(result.Error, c.Error);
        EXPECT_EQ(target.Exchanges.size(), c.Exchanges);
    }
    Counting stopping;
    // Stopping on the first KeepGoing call ends the writes with Stopped.
    stopping.StopAfter = 1;
    EXPECT_EQ(zk::WriteCells(module, plan.Writes, stopping).Error, zk::ServiceError::Stopped);
}

}  // namespace

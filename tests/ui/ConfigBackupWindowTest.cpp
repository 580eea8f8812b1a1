// The backup window through the real driver libraries to the simulator:
// backup with progress and stop, comparisons shown by meaning, the restore in
// two steps (changes and the module's own backup first, then the writes), and
// the refusals that come before any write.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "ScopedEnv.h"
#include "SimulatorFixture.h"
#include "TempFolder.h"
#include "TestHost.h"
#include "comm/ConnectionSetup.h"
#include "comm/DriverLayer.h"
#include "comm/ModuleLink.h"
#include "protocol/ConfigMap.h"
#include "service/BackupFile.h"
#include "service/ModuleSnapshot.h"
#include "ui/ConfigBackupWindowLogic.h"

namespace {

using zksim::Model;
using Rows = std::vector<std::vector<std::string>>;

// Three simulated modules reached over the LAN converter: ZK4411 at addresses 1 and 2, ZK4412 at
// address 3.
class ConfigBackupWindow : public zktest::SimulatorFixture {
protected:
    void SetUp() override {
        zksim::SimulatorOptions options;
        options.Modules = {{1, Model::ZK4411, "1.03", 4, {}, {}, {}},
                           {2, Model::ZK4411, "1.03", 4, {}, {}, {}},
                           {3, Model::ZK4412, "1.03", 4, {}, {}, {}}};
        options.Cards = false;
        options.UdpHost6.clear();
        StartSimulator(options);
        data.InterfaceType = zk::ikLanConverter;
        data.UdpPort = UdpPort();
    }
    void TearDown() override {
        std::uint32_t handle = data.DriverHandle;
        // The driver is closed only when the connection is usable, and before the simulator stops.
        if (zk::ConnectionUsable(data)) zk::DriverClose(data.InterfaceType, handle);
        SimulatorFixture::TearDown();
    }
    void ConnectTo(std::uint8_t address) {
        // The window is rebuilt after connecting, so FormShow sees the new module in data.
        ASSERT_TRUE(zk::ConnectTo(data, {address, 4, 0, {}}, {}).Ok());
        Open();
    }
    void Open() {
        window = std::make_unique<zk::ConfigBackupWindowLogic>(host, data);
        window->FormShow();
    }
    std::string Path(const std::string& name) const { return folder.Path() + "/" + name; }
    void Backup(const std::string& name) {
        window->Input().FileName1 = Path(name);
        window->Button1Click();
        // Stops the test at once unless the backup completed with 1202 cells.
        ASSERT_EQ(window->StatusText(), " Záloha uložena do " + Path(name) + " (1202 buněk).");
    }
    void Write(std::uint8_t module, std::uint16_t cell, std::uint8_t value) {
        // Changes a cell through a separate link, outside the window, so later comparisons see a
        // difference.
        zk::DriverModuleLink link(data, module);
        ASSERT_TRUE(zk::WriteCellChecked(link, cell, value).Ok());
    }

    zk::TData data;
    zktest::TestHost host;
    zktest::TempFolder folder;
    std::unique_ptr<zk::ConfigBackupWindowLogic> window;
};

TEST_F(ConfigBackupWindow, NothingWithoutAConnection) {
    Open();
    // Without a connection, ModuleText shows this text and Button1 refuses before any file is
    // created.
    EXPECT_EQ(window->State().ModuleText, "nepřipojen");
    window->Input().FileName1 = Path("z.json");
    window->Button1Click();
    EXPECT_EQ(window->StatusText(), " Připojení k modulu není inicializováno.");
    EXPECT_FALSE(std::filesystem::exists(Path("z.json")));
}

// The file dialogs open in the home folder; a backup is proposed under the
// module's model and address and the time of asking, named as the backups
// made before a restore are, so that a new backup is not offered an earlier
// one's name.
TEST_F(ConfigBackupWindow, FileQuestionsStartInTheHomeFolderWithANamedBackup) {
    using Question = zk::ConfigBackupWindowLogic::FileQuestion;
    // HOME points at the temporary folder, so proposed names and starting folders fall under it.
    zktest::ScopedEnv home("HOME", folder.Path());
    // Checks that the proposal is the folder, then `start`, then an eight-digit part, a dash, a
    // six-digit part and .json.
    const auto proposes = [&](const std::string& start) {
        const std::string name = window->QuestionText(Question::SaveBackup).Start;
        return name.rfind(folder.Path() + "/" + start, 0) == 0 &&
               std::regex_match(name.substr(folder.Path().size() + 1 + start.size()),
                                std::regex("[0-9]{8}-[0-9]{6}\\.json"));
    };
    // Not connected: the name uses the generic part and the ModuleAddress from data.
    data.ModuleAddress = 7;
    Open();
    EXPECT_TRUE(proposes("zaloha-modul-adresa-7-"))
        << window->QuestionText(Question::SaveBackup).Start;
    ConnectTo(2);
    EXPECT_TRUE(proposes("zaloha-ZK-4411-adresa-2-"))
        << window->QuestionText(Question::SaveBackup).Start;

    struct Case {
        zk::ConfigBackupWindowLogic::FileQuestion Question;
        bool Save;
        std::string Title;
    };
    const Case cases[] = {{Question::SaveBackup, true, "Uložit zálohu"},
                          {Question::OpenBackup, false, "Otevřít zálohu"},
                          {Question::OpenSecondBackup, false, "Otevřít druhou zálohu"}};
    for (const Case& c : cases) {
        const auto text = window->QuestionText(c.Question);
        EXPECT_EQ(text.Save, c.Save) << c.Title;
        EXPECT_EQ(text.Title, c.Title);
        EXPECT_EQ(text.Filter, "Záloha konfigurace (*.json)") << c.Title;
        // Only the open dialogs are checked for their start; the save proposal was checked above.
        if (!c.Save) {
            EXPECT_EQ(text.Start, folder.Path()) << c.Title;
        }
    }
}

TEST_F(ConfigBackupWindow, BackupLetsEventsThroughAfterEveryExchange) {
    ConnectTo(1);
    EXPECT_EQ(window->State().ModuleText, "ZK-4411  v.1.03, adresa 1, 9600 Bd");
    bool stopOffered = true;
    // Runs on each event pass, and stays true only if Zastavit was enabled at every pass.
    host.OnPendingEvents = [&] { stopOffered = stopOffered && window->State().Button6Enabled; };
    const std::uint64_t before = Sim().ExchangeCount();
    Backup("z.json");
    // 1205 exchanges and 1205 event passes, one pass per exchange; the progress bar ends at the
    // same count.
    EXPECT_EQ(Sim().ExchangeCount() - before, 1205u);
    EXPECT_EQ(host.EventPasses, 1205);
    EXPECT_TRUE(stopOffered);
    EXPECT_EQ(window->State().ProgressPosition, 1205);
    EXPECT_EQ(window->State().ProgressMax, 1205);
    EXPECT_FALSE(window->State().Button6Enabled);
}

TEST_F(ConfigBackupWindow, ZastavitStopsTheBackupAndWritesNoFile) {
    ConnectTo(1);
    host.OnPendingEvents = [&] {
        // Stops on the 100th pass. The count stays at 100, so no exchange follows the stop.
        if (host.EventPasses == 100) window->Button6Click();
    };
    window->Input().FileName1 = Path("z.json");
    window->Button1Click();
    EXPECT_EQ(window->StatusText(), " Zastaveno; nic dalšího nebylo přečteno ani zapsáno.");
    EXPECT_EQ(host.EventPasses, 100);
    EXPECT_FALSE(std::filesystem::exists(Path("z.json")));
    EXPECT_TRUE(window->State().Button1Enabled);
}

TEST_F(ConfigBackupWindow, ComparisonsNamedByMeaning) {
    ConnectTo(1);
    Backup("a.json");
    window->Input().FileName1 = Path("a.json");
    window->Button2Click();
    EXPECT_EQ(window->StatusText(), " Modul a záloha se shodují.");
    EXPECT_TRUE(window->State().GridRows.empty());

    // Cell 3 is AIN3's range. Value 8 shows as "5V st", index 8 of the range list.
    Write(1, 3, 8);                                 // AIN3 "5V st"
    // The gain's low byte changes 0x2710 (10000) to 0x270F (9999), shown as 0,9999 against 1,0000.
    Write(1, zk::CalBlockAddress(0, 0) + 2, 0x0F);  // gain 10000 -> 9999
    window->Button2Click();
    EXPECT_EQ(window->StatusText(), " Rozdílů: 2.");
    EXPECT_EQ(window->State().Label2Caption, "Modul → a.json");
    EXPECT_EQ(window->State().GridTitles, (std::vector<std::string>{"Položka", "Modul", "Záloha"}));
    // The host's decimal separator is a comma.
    EXPECT_EQ(window->State().GridRows,
              (Rows{{"AIN3 rozsah", "5V st", "+/- 10V ss"},
                    {"kalibrace AIN0 +/- 10V ss: zesílení", "0,9999", "1,0000"}}));

    Backup("b.json");
    window->Input().FileName1 = Path("a.json");
    window->Input().FileName2 = Path("b.json");
    // Button3 compares two files, and the column titles become the file names.
    window->Button3Click();
    EXPECT_EQ(window->State().GridTitles,
              (std::vector<std::string>{"Položka", "a.json", "b.json"}));
    EXPECT_EQ(window->State().GridRows.size(), 2u);
    // The rows match the module comparison with the two value columns swapped.
    EXPECT_EQ(window->State().GridRows[0],
              (std::vector<std::string>{"AIN3 rozsah", "+/- 10V ss", "5V st"}));
}

TEST_F(ConfigBackupWindow, RestoreShowsTheChangesFirstAndWritesOnRequest) {
    ConnectTo(1);
    // Sets AIN5 to range 12, shown as "200mV st".
    Write(1, 5, 12);
    // Bit 0x80 of group 3 is DOUT31, the eighth bit of the fourth group of eight.
    Write(1, zk::DigitalGroupCell(zk::cfgDoutInitialBase, 3), 0x80);
    Backup("zdroj.json");

    ConnectTo(2);
    window->Input().FileName1 = Path("zdroj.json");
    // Button4 only prepares the restore: it lists the changes, saves module 2's own backup and
    // enables Button5.
    window->Button4Click();
    EXPECT_EQ(window->State().GridRows, (Rows{{"AIN5 rozsah", "+/- 10V ss", "200mV st"},
                                              {"DOUT31 počáteční stav", "0", "1"}}));
    EXPECT_TRUE(window->State().Button5Enabled);
    EXPECT_EQ(Sim().ConfigByte(2, 5), 0);  // nothing written yet
    const std::string& status = window->StatusText();
    const std::string saved = " Stav modulu uložen do ";
    ASSERT_EQ(status.rfind(saved + "pred-obnovou-ZK-4411-adresa-2-", 0), 0u) << status;
    EXPECT_NE(status.find(". Buněk k zápisu: 2; zapíše je tlačítko Zapsat změny."),
              std::string::npos);
    // The module's own backup lies beside the file restored.
    const std::string undo = status.substr(saved.size(), status.find(". Buněk") - saved.size());
    EXPECT_TRUE(std::filesystem::exists(Path(undo))) << undo;

    window->Button5Click();
    EXPECT_EQ(window->StatusText(), " Obnova dokončena; zapsaných a zpětně ověřených buněk: 2.");
    EXPECT_EQ(Sim().ConfigByte(2, 5), 12);
    // The module address is not restored while CheckBox1 is clear.
    EXPECT_EQ(Sim().ConfigByte(2, zk::cfgModuleAddress), 2);
    EXPECT_FALSE(window->State().Button5Enabled);
    window->Button2Click();
    EXPECT_EQ(window->StatusText(), " Modul a záloha se shodují.");
}

TEST_F(ConfigBackupWindow, ChangingTheOptionDropsThePreparedRestore) {
    ConnectTo(1);
    Backup("zdroj.json");
    ConnectTo(2);
    window->Input().FileName1 = Path("zdroj.json");
    window->Button4Click();
    // The two modules differ only in address, which is left out while the box is clear.
    EXPECT_EQ(window->StatusText(), " Modul se se zálohou shoduje; není co zapsat.");
    // With the box checked, the address takes part: 2 in the module against 1 in the backup.
    window->Input().CheckBox1Checked = true;
    window->CheckBox1Click();
    window->Button4Click();
    EXPECT_EQ(window->State().GridRows, (Rows{{"adresa modulu", "2", "1"}}));
    ASSERT_TRUE(window->State().Button5Enabled);
    window->Input().CheckBox1Checked = false;
    // Clearing the box drops the prepared restore, so the following Button5Click writes nothing.
    window->CheckBox1Click();
    EXPECT_FALSE(window->State().Button5Enabled);
    window->Button5Click();
    EXPECT_EQ(Sim().ConfigByte(2, zk::cfgModuleAddress), 2);
}

TEST_F(ConfigBackupWindow, RefusalsComeBeforeAnyWrite) {
    ConnectTo(1);
    Write(1, 0, 3);
    Backup("zk4411.json");
    // A file with the format markers but no "raw" entry.
    std::ofstream(Path("poškozená.json"))
        << "{\"format\": \"zksetup-zaloha-konfigurace\", \"formatVersion\": 1}";

    ConnectTo(3);
    const std::uint8_t before = Sim().ConfigByte(3, 0).value();
    window->Input().FileName1 = Path("zk4411.json");
    window->Button4Click();
    // A backup from another model is refused.
    EXPECT_EQ(window->StatusText(),
              " Záloha je z modulu ZK-4411, připojen je ZK-4412; nic nebylo zapsáno.");
    EXPECT_FALSE(window->State().Button5Enabled);

    window->Input().FileName1 = Path("poškozená.json");
    window->Button4Click();
    EXPECT_EQ(window->StatusText(),
              " Záloha je poškozena: chybí položka \"raw\". Nic nebylo zapsáno.");
    EXPECT_EQ(Sim().ConfigByte(3, 0), before);
    EXPECT_FALSE(window->State().Button5Enabled);

    // A backup of the same model with a value the model does not take.
    zk::ModuleSnapshot unfit = *zk::LoadBackupFile(Path("zk4411.json")).Snapshot;
    unfit.Config.InputRange[0] = 6;
    std::ofstream(Path("proud-na-napěťovém.json")) << zk::SnapshotToJson(unfit);
    ConnectTo(2);
    // Counting the folder's files shows that a refused restore saves no module backup either.
    const auto files = std::distance(std::filesystem::directory_iterator(folder.Path()), {});
    window->Input().FileName1 = Path("proud-na-napěťovém.json");
    window->Button4Click();
    EXPECT_EQ(window->StatusText(),
              " Záloha: rozsah +/- 25mA ss nepatří ke vstupu AIN0 modulu ZK-4411; nic nebylo "
              "zapsáno.");
    EXPECT_FALSE(window->State().Button5Enabled);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), files);
    EXPECT_EQ(Sim().ConfigByte(2, 0), 0);
}

// Texts from a module or a file that would act on a terminal or vanish are
// shown escaped.
TEST_F(ConfigBackupWindow, TextsFromOutsideAreShownEscaped) {
    ConnectTo(1);
    Backup("zk4411.json");
    zk::ModuleSnapshot strange = *zk::LoadBackupFile(Path("zk4411.json")).Snapshot;
    // An escape byte followed by text; the grid must show the escape byte as the literal
    // characters \x1B.
    strange.Identity.Version = "\x1B[2J";
    std::ofstream(Path("divna.json")) << zk::SnapshotToJson(strange);
    window->Input().FileName1 = Path("zk4411.json");
    window->Input().FileName2 = Path("divna.json");
    window->Button3Click();
    EXPECT_EQ(window->State().GridRows, (Rows{{"verze", "1.03", "\\x1B[2J"}}));

    // ModuleName from data is escaped the same way in ModuleText.
    data.ModuleName = "ZK-4411  v.\x1B[2J";
    Open();
    EXPECT_EQ(window->State().ModuleText, "ZK-4411  v.\\x1B[2J, adresa 1, 9600 Bd");
}

}  // namespace

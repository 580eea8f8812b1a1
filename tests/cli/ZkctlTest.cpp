// zkctl through the real driver libraries to an in-process simulator: every
// sub-command, its JSON output, and an exit code for each kind of failure.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "ZkctlFixture.h"
#include "protocol/CalibrationLayout.h"
#include "protocol/ConfigMap.h"

namespace {

using zk::cli::ExitCode;
using zktest::Outcome;
using zktest::Zkctl;

// With no interface options the run must reach a ZK-4411 v1.03 at address 1. The find is an exact
// substring match, so the double space in the module line matters.
TEST_F(Zkctl, InfoOverUdpAndTheComPort) {
    Outcome r = Run({"info"});
    ASSERT_EQ(r.Code, 0) << r.Err;
    EXPECT_NE(r.Out.find("Modul: ZK-4411  v.1.03\nModel: ZK-4411\nVerze: 1.03\n"),
              std::string::npos)
        << r.Out;
    // The COM interface at port 1, address 2 and 19200 Bd adds address and speed lines to the
    // output. A successful run must also leave stderr completely empty.
    r = Run({"-i", "com", "-p", "1", "-a", "2", "-s", "19200", "info"});
    ASSERT_EQ(r.Code, 0) << r.Err;
    EXPECT_NE(r.Out.find("Adresa: 2\nRychlost: 19200 Bd\n"), std::string::npos) << r.Out;
    EXPECT_TRUE(r.Err.empty());
}

// Modbus scan of addresses 1-3 trying every speed, with a 20 ms time-out, as CSV.
TEST_F(Zkctl, ScanFindsTheModulesAtTheirSpeeds) {
    Outcome r = Run({"-i", "modbus", "-p", "1", "-t", "20", "scan", "--from", "1", "--to", "3",
                     "--all-speeds", "--csv"});
    ASSERT_EQ(r.Code, 0) << r.Err;
    // Rows come grouped by speed before address: both 9600 Bd modules (1 and 3) precede address 2
    // at 19200 Bd. The empty note column still ends each row with a comma.
    EXPECT_EQ(r.Out,
              "Adresa,Rychlost,Model,Verze,Poznámka\n"
              "1,9600 Bd,ZK-4411,1.03,\n"
              "3,9600 Bd,ZK-4412,1.03,\n"
              "2,19200 Bd,ZK-4411,1.03,\n");
    // Without --from the scan starts at address 0, as the header says, and it ends with a count of
    // the modules that answered.
    r = Run({"scan", "--to", "4"});
    ASSERT_EQ(r.Code, 0) << r.Err;
    EXPECT_EQ(r.Out,
              "Vyhledávání na adresách 0-4, nejvýše 1 s\n"
              "adresa 1: ZK-4411 v.1.03\nadresa 2: ZK-4411 v.1.03\nadresa 3: ZK-4412 v.1.03\n"
              "Nalezeno modulů: 3\n");
}

TEST_F(Zkctl, ConfigSetWritesAndGetShows) {
    // Each entry is appended after "config set". An input is named either as "AIN3" or by a bare
    // index "7". Masks may be hex ("0x00FF0001") or decimal, and 4294967295 is the largest 32-bit
    // value.
    const std::vector<std::string> sets[] = {{"address", "9"},
                                             {"speed", "57600"},
                                             {"range", "AIN3", "10V st"},
                                             {"range", "7", "20 mA st"},
                                             {"din-negation", "0x00FF0001"},
                                             {"dout-negation", "0"},
                                             {"dout-initial", "4294967295"}};
    // EXPECT rather than ASSERT lets every setting be tried even after one fails, and the message
    // names the failing setting.
    for (const auto& set : sets) {
        std::vector<std::string> arguments{"config", "set"};
        arguments.insert(arguments.end(), set.begin(), set.end());
        const Outcome r = Run(arguments);
        EXPECT_EQ(r.Code, 0) << set[0] << ": " << r.Err;
    }
    // Read straight from module 1 in the simulator. 57600 Bd is stored as baud code 7.
    EXPECT_EQ(Sim().ConfigByte(1, zk::cfgModuleAddress), 9);
    EXPECT_EQ(Sim().ConfigByte(1, zk::cfgBaudCode), 7);
    // A range is stored at the input's own index: "10V st" for AIN3 lands in cell 3 as 7, and "20
    // mA st" for AIN7 lands in cell 7 as 13.
    EXPECT_EQ(Sim().ConfigByte(1, 3), 7);
    EXPECT_EQ(Sim().ConfigByte(1, 7), 13);
    // Each digital group cell holds one byte of the 32-bit mask. Group 2 takes bits 16-23 of
    // 0x00FF0001, which is 0xFF, and group 0 takes the low byte, 0x01.
    EXPECT_EQ(Sim().ConfigByte(1, zk::DigitalGroupCell(zk::cfgDinNegationBase, 2)), 0xFF);
    EXPECT_EQ(Sim().ConfigByte(1, zk::DigitalGroupCell(zk::cfgDinNegationBase, 0)), 0x01);

    const Outcome get = Run({"config", "get"});
    ASSERT_EQ(get.Code, 0) << get.Err;
    // Everything before the AIN1 line must be exactly the address, the speed and an untouched AIN0
    // range.
    EXPECT_EQ(get.Out.substr(0, get.Out.find("AIN1 ")),
              "adresa modulu: 9\nrychlost: 57600 Bd\nAIN0 rozsah: +/- 10V ss\n");
    EXPECT_NE(get.Out.find("AIN3 rozsah: 10V st\n"), std::string::npos);
    // The range was entered as "20 mA st" but is shown as "20mA st".
    EXPECT_NE(get.Out.find("AIN7 rozsah: 20mA st\n"), std::string::npos);
    EXPECT_NE(
        get.Out.find(
            "negace DIN: 0x00FF0001\nnegace DOUT: 0x00000000\npočáteční stav DOUT: 0xFFFFFFFF\n"),
        std::string::npos)
        << get.Out;
}

TEST_F(Zkctl, BackupRestoredIntoAnotherModuleLeavesDiffQuiet) {
    // Module 1's AIN2 is changed before the backup, so the backup differs from module 2 in that
    // one cell.
    ASSERT_EQ(Run({"config", "set", "range", "AIN2", "+/- 1V ss"}).Code, 0);
    const Outcome backup = Run({"backup", Path("zdroj.json")});
    ASSERT_EQ(backup.Code, 0) << backup.Err;
    EXPECT_EQ(backup.Out, "Záloha modulu ZK-4411  v.1.03 (adresa 1) uložena do " +
                              Path("zdroj.json") + ": 1202 buněk\n");

    // Against module 2, diff exits with kExitDifferences and lists only AIN2. Address and speed
    // differ too but stay unlisted without --address-speed. The arrow goes from the module's value
    // to the file's value.
    Outcome diff = Run({"-a", "2", "diff", Path("zdroj.json")});
    EXPECT_EQ(diff.Code, ExitCode::kExitDifferences);
    EXPECT_EQ(diff.Out, "AIN2 rozsah: +/- 10V ss → +/- 1V ss\n");

    // A dry run prints the same difference but writes nothing, not even the undo backup, so module
    // 2's cell 2 stays 0.
    const Outcome dry =
        Run({"-a", "2", "restore", "--dry-run", "--undo", Path("pred.json"), Path("zdroj.json")});
    ASSERT_EQ(dry.Code, 0) << dry.Err;
    EXPECT_EQ(dry.Out, "AIN2 rozsah: +/- 10V ss → +/- 1V ss\nNic nebylo zapsáno.\n");
    EXPECT_EQ(Sim().ConfigByte(2, 2), 0);
    EXPECT_FALSE(std::filesystem::exists(Path("pred.json")));

    // --confirm reads the answer from stdin. "n" declines: the prompt goes to stderr, the exit
    // code is 0 and the cell is untouched.
    const Outcome declined = Run({"-a", "2", "restore", "--confirm", Path("zdroj.json")}, "n\n");
    ASSERT_EQ(declined.Code, 0) << declined.Err;
    EXPECT_EQ(declined.Err, "Buněk k zápisu: 1. Zapsat je do modulu? [a/N] ");
    EXPECT_EQ(Sim().ConfigByte(2, 2), 0);

    // A real restore first saves the module to the undo file and then writes the one differing
    // cell. It reads the cell back to check it.
    const Outcome restore =
        Run({"-a", "2", "restore", "--undo", Path("pred.json"), Path("zdroj.json")});
    ASSERT_EQ(restore.Code, 0) << restore.Err;
    EXPECT_EQ(restore.Out, "AIN2 rozsah: +/- 10V ss → +/- 1V ss\nZáloha modulu před obnovou: " +
                               Path("pred.json") + "\nZapsáno a zpětně ověřeno buněk: 1\n");
    // Cell 2 now holds 3, the stored form of "+/- 1V ss", where 0 showed as "+/- 10V ss".
    EXPECT_EQ(Sim().ConfigByte(2, 2), 3);

    // After the restore, diff is empty with exit 0. With --address-speed it still reports module
    // 2's own address and speed, which the restore left alone.
    diff = Run({"-a", "2", "diff", Path("zdroj.json")});
    EXPECT_EQ(diff.Code, 0) << diff.Err;
    EXPECT_EQ(diff.Out, "");
    diff = Run({"-a", "2", "diff", "--address-speed", Path("zdroj.json")});
    EXPECT_EQ(diff.Code, ExitCode::kExitDifferences);
    EXPECT_EQ(diff.Out, "adresa modulu: 2 → 1\nrychlost: 19200 Bd → 9600 Bd\n");

    // File against file: the module before the restore, and after it.
    diff = Run({"diff", Path("pred.json"), Path("zdroj.json")});
    EXPECT_EQ(diff.Code, ExitCode::kExitDifferences);
    EXPECT_EQ(diff.Out, "AIN2 rozsah: +/- 10V ss → +/- 1V ss\n");
}

// Three readings give exactly three lines. Each line starts with AIN0 and runs through AIN11.
TEST_F(Zkctl, WatchPrintsOneLinePerReading) {
    Outcome r = Run({"watch", "ain", "--count", "3", "--interval", "1"});
    ASSERT_EQ(r.Code, 0) << r.Err;
    EXPECT_EQ(Lines(r.Out), 3u);
    EXPECT_EQ(r.Out.rfind("AIN0=", 0), 0u) << r.Out;
    EXPECT_NE(r.Out.find(" AIN11="), std::string::npos);
    EXPECT_NE(r.Out.find(" mA\n"), std::string::npos);  // a ZK-4411's AIN6-AIN11

    // The test expects DIN to read back the pattern just written to DOUT. The CSV has a header
    // plus two rows, and the repeat column is 0.
    ASSERT_EQ(Run({"dout", "set", "0x80000001"}).Code, 0);
    r = Run({"watch", "din", "--count", "2", "--interval", "1", "--csv"});
    ASSERT_EQ(r.Code, 0) << r.Err;
    EXPECT_EQ(r.Out.substr(0, r.Out.find('\n') + 1), "cas_ms,DIN,opakování\n");
    EXPECT_EQ(Lines(r.Out), 3u);
    EXPECT_NE(r.Out.find(",0x80000001,0\n"), std::string::npos) << r.Out;

    // The status word is printed in hex followed by flag names.
    r = Run({"watch", "status", "--count", "1"});
    EXPECT_EQ(r.Out, "status 0x00000030 PWR RST\n");

    // A preset of -1 shows as 4294967295. Starting counter 0 alone leaves CNT1 stopped at its
    // preset.
    ASSERT_EQ(Run({"cnt", "preset", "1", "-1"}).Code, 0);
    ASSERT_EQ(Run({"cnt", "start", "0"}).Code, 0);
    r = Run({"watch", "cnt", "--count", "1"});
    EXPECT_NE(r.Out.find("(běží) CNT1=4294967295 (stojí)\n"), std::string::npos) << r.Out;
    // "cnt stop" without an index stops both counters, as the all-zero tail of the later CSV row
    // shows once CNT1 is cleared.
    ASSERT_EQ(Run({"cnt", "stop"}).Code, 0);
    ASSERT_EQ(Run({"cnt", "clear", "1"}).Code, 0);
    r = Run({"watch", "cnt", "--count", "1", "--csv"});
    EXPECT_NE(r.Out.find(",0,0,0,0\n"), std::string::npos) << r.Out;  // CNT1 cleared, both stopped
}

// A preset is read as the counters window reads a number: a leading zero
// makes no octal number, a negative value is its 32-bit two's complement.
TEST_F(Zkctl, CounterPresetValues) {
    struct Case {
        const char* Text;
        // A null Shown marks a text that must be refused.
        const char* Shown;  // nullptr: refused
    };
    // "010" is ten, not octal eight, and "-1" wraps to 4294967295. A leading space is accepted but
    // a trailing one is refused, and 4294967296 is one past the largest accepted value.
    const Case cases[] = {
        {"010", "10"}, {"-1", "4294967295"},    {"0x10", "16"},
        {" 7", "7"},   {"4294967296", nullptr}, {"7 ", nullptr},
    };
    for (const Case& c : cases) {
        // Tags any failure inside this iteration with the case's text.
        SCOPED_TRACE(c.Text);
        const Outcome r = Run({"cnt", "preset", "1", c.Text});
        if (c.Shown == nullptr) {
            // Every refusal gives the usage exit code and the same one-line range message,
            // whatever was wrong with the text.
            EXPECT_EQ(r.Code, ExitCode::kExitUsage);
            EXPECT_EQ(r.Err,
                      "zkctl: hodnota čítače musí být celé číslo od -2147483648 do 4294967295\n");
            continue;
        }
        ASSERT_EQ(r.Code, 0) << r.Err;
        EXPECT_EQ(r.Out, std::string("preset CNT1 = ") + c.Shown + "\n");
        const Outcome watched = Run({"watch", "cnt", "--count", "1"});
        // The trailing space in the search stops a shorter value from matching as the prefix of a
        // longer one, for example "10" inside "100".
        EXPECT_NE(watched.Out.find(std::string(" CNT1=") + c.Shown + " "), std::string::npos)
            << watched.Out;
    }
}

TEST_F(Zkctl, EverySubcommandSpeaksJson) {
    // Creates z.json so restore and diff have a file. The backup in the list then needs --force to
    // overwrite it.
    ASSERT_EQ(Run({"backup", Path("z.json")}).Code, 0);
    const std::vector<std::vector<std::string>> commands = {
        {"info"},
        {"scan", "--from", "1", "--to", "1"},
        {"config", "get"},
        {"config", "set", "dout-initial", "5"},
        {"backup", "--force", Path("z.json")},
        {"restore", Path("z.json")},
        {"diff", Path("z.json"), Path("z.json")},
        {"dout", "set", "3"},
        {"cnt", "preset", "0", "42"},
    };
    for (const auto& command : commands) {
        std::vector<std::string> arguments{"--json"};
        arguments.insert(arguments.end(), command.begin(), command.end());
        const Outcome r = Run(arguments);
        EXPECT_EQ(r.Code, 0) << command[0] << ": " << r.Err;
        // With exceptions off, parse returns a discarded value instead of throwing, so the whole
        // of stdout must be one valid JSON document.
        EXPECT_FALSE(nlohmann::json::parse(r.Out, nullptr, false).is_discarded())
            << command[0] << ": " << r.Out;
    }
    // Watch in JSON writes one object per reading, one per line. Each object must carry a numeric
    // CNT0, and a line that is not JSON throws and fails the test.
    const Outcome watch = Run({"--json", "watch", "cnt", "--count", "2", "--interval", "1"});
    std::istringstream lines(watch.Out);
    std::string line;
    std::size_t parsed = 0;
    while (std::getline(lines, line))
        parsed += nlohmann::json::parse(line)["CNT0"].is_number() ? 1 : 0;
    EXPECT_EQ(parsed, 2u);
}

TEST_F(Zkctl, ExitCodeForEachKindOfFailure) {
    // A backup header with no "raw" item, for the damaged-file case.
    std::ofstream(Path("poškozená.json"))
        << "{\"format\": \"zksetup-zaloha-konfigurace\", \"formatVersion\": 1}";
    // Backs up the ZK-4412 at address 3. This file serves both the other-model restore and the
    // existing-file backup.
    ASSERT_EQ(Run({"-a", "3", "backup", Path("zk4412.json")}).Code, 0);
    struct Case {
        const char* Name;
        std::vector<std::string> Arguments;
        // Optional setup that arms a simulator fault just before the run.
        std::function<void()> Fault;
        int Code;
        std::string Message;  // the start of the one line on stderr
    };
    const Case cases[] = {
        {"unknown option", {"--bogus", "info"}, {}, ExitCode::kExitUsage, "zkctl: chybné volby: "},
        {"no sub-command", {}, {}, ExitCode::kExitUsage, "zkctl: chybné volby: "},
        {"unknown interface",
         {"-i", "rs485", "info"},
         {},
         ExitCode::kExitUsage,
         "zkctl: neznámé rozhraní"},
        {"address out of range",
         {"config", "set", "address", "300"},
         {},
         ExitCode::kExitUsage,
         "zkctl: adresa modulu musí být 0-255"},
        {"unknown range",
         {"config", "set", "range", "AIN1", "7V"},
         {},
         ExitCode::kExitUsage,
         "zkctl: rozsah \"7V\""},
        {"missing port",
         {"-i", "com", "-p", "9", "info"},
         {},
         ExitCode::kExitConnection,
         "zkctl: Chyba inicializace připojení - Port nelze otevřít"},
        {"no card",
         {"-i", "pci", "info"},
         {},
         ExitCode::kExitConnection,
         "zkctl: Chyba inicializace připojení - Karta nenalezena"},
        {"no module",
         {"-i", "com", "-a", "7", "info"},
         {},
         ExitCode::kExitNoReply,
         "zkctl: Vypršel časový limit odpovědi (modul na adrese 7)"},
        {"a read fails",
         {"-i", "com", "--retries", "0", "config", "get"},
         [this] { FaultAt(zksim::Fault::NoReply, 10); },
         ExitCode::kExitNoReply,
         "zkctl: čtení konfigurace: Vypršel časový limit odpovědi"},
        {"none found",
         {"-i", "com", "scan", "--from", "5", "--to", "6"},
         {},
         ExitCode::kExitNoReply,
         "zkctl: žádný modul neodpověděl"},
        {"range of another kind",
         {"config", "set", "range", "AIN8", "10V st"},
         {},
         ExitCode::kExitWrite,
         "zkctl: rozsah 10V st nepatří ke vstupu AIN8 modulu ZK-4411; nic nebylo zapsáno"},
        {"write unanswered",
         {"-i", "com", "--retries", "0", "config", "set", "address", "8"},
         [this] { FaultAt(zksim::Fault::NoReply, 4); },
         ExitCode::kExitWrite,
         "zkctl: zápis konfigurace: Vypršel časový limit odpovědi (adresa modulu)"},
        {"another model's backup",
         {"restore", Path("zk4412.json")},
         {},
         ExitCode::kExitWrite,
         "zkctl: obnova: Záloha je z modulu ZK-4412, připojen je ZK-4411; nic nebylo zapsáno."},
        {"write not kept",
         {"config", "set", "din-negation", "0"},
         [this] { FaultAt(zksim::Fault::RefuseConfigWrite, 2); },
         ExitCode::kExitMismatch,
         "zkctl: zápis konfigurace: Chyba zápisu dat. (negace DIN8-DIN15)"},
        {"backup over a file",
         {"backup", Path("zk4412.json")},
         {},
         ExitCode::kExitFile,
         "zkctl: soubor " + Path("zk4412.json") + " už existuje"},
        {"no such file",
         {"restore", Path("nic.json")},
         {},
         ExitCode::kExitFile,
         "zkctl: Soubor " + Path("nic.json")},
        {"damaged file",
         {"diff", Path("poškozená.json")},
         {},
         ExitCode::kExitFile,
         "zkctl: Záloha je poškozena: chybí položka \"raw\"."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Faults are armed only for this run and cleared right after it, so none can leak into the
        // next case.
        if (c.Fault) c.Fault();
        const Outcome r = Run(c.Arguments);
        Sim().SetFaults({});
        EXPECT_EQ(r.Code, c.Code) << r.Err;
        // rfind at position 0 checks that stderr starts with the expected text. The next check
        // requires that it be exactly one line.
        EXPECT_EQ(r.Err.rfind(c.Message, 0), 0u) << r.Err;
        EXPECT_EQ(Lines(r.Err), 1u) << r.Err;
    }
    // Cell 0 of the ZK-4412 still holds its original 6, so the refused restore of the other
    // model's backup wrote nothing.
    EXPECT_EQ(Sim().ConfigByte(3, 0), 6);  // the ZK-4412 was never written
}

TEST_F(Zkctl, StoppedBackupWritesNoFile) {
    // With stop set before the run, the backup must end as stopped and leave no partial file
    // behind.
    stop = 1;
    const Outcome r = Run({"backup", Path("z.json")});
    EXPECT_EQ(r.Code, ExitCode::kExitStopped);
    EXPECT_EQ(r.Err, "zkctl: čtení modulu: zastaveno\n");
    EXPECT_FALSE(std::filesystem::exists(Path("z.json")));
}

}  // namespace

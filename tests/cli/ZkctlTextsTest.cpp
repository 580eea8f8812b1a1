// What zkctl says and prints: Czech texts for what the parser refuses and for
// file errors, texts from a module or a file escaped so that they cannot act
// on the terminal, JSON when asked for JSON, and no silent fall-back or
// replacement where a name does not say what the technician meant.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "ZkctlFixture.h"

namespace {

namespace fs = std::filesystem;
using zk::cli::ExitCode;
using zktest::Outcome;
using zktest::Zkctl;

TEST_F(Zkctl, WhatTheParserRefusesIsSaidInCzech) {
    struct Case {
        std::vector<std::string> Arguments;
        std::string Text;
    };
    const Case cases[] = {
        {{}, "chybí podpříkaz"},
        {{"-a", "256", "info"}, "--address: hodnota 256 není v rozsahu 0-255"},
        {{"-a", "sedm", "info"}, "--address: hodnota sedm není celé číslo"},
        {{"--retries", "-1", "info"}, "--retries: hodnota -1 není v rozsahu 0-100"},
        {{"backup"}, "chybí povinný argument soubor"},
        {{"watch", "teplota"}, "co: hodnota teplota není jedna z: ain, din, status, cnt"},
        {{"--bogus", "info"}, "nečekaný argument: --bogus"},
        {{"diff", "a.json", "b.json", "c.json"}, "soubory: zadáno hodnot 3, nejvýše 2"},
        {{"info", "--timeout"}, "--timeout: chybí hodnota"},
    };
    for (const Case& c : cases) {
        const Outcome r = Run(c.Arguments);
        EXPECT_EQ(r.Code, ExitCode::kExitUsage);
        EXPECT_EQ(r.Err, "zkctl: chybné volby: " + c.Text + " (zkctl --help)\n");
    }
}

TEST_F(Zkctl, FileErrorsAreSaidInCzech) {
    fs::create_directory(Path("složka"));
    struct Case {
        std::vector<std::string> Arguments;
        std::string Message;
    };
    const Case cases[] = {
        {{"restore", Path("nic.json")},
         "zkctl: Soubor " + Path("nic.json") + " nelze otevřít: soubor nebo složka neexistuje.\n"},
        {{"diff", Path("složka")},
         "zkctl: Soubor " + Path("složka") + " nelze otevřít: je to složka.\n"},
        {{"backup", Path("chybí/z.json")},
         "zkctl: Zálohu nelze uložit do " + Path("chybí/z.json") +
             ": soubor nebo složka neexistuje.\n"},
        // The save fails at its rename: its own reason, not one left from before.
        {{"backup", "--force", Path("složka")},
         "zkctl: Zálohu nelze uložit do " + Path("složka") + ": není obyčejný soubor.\n"},
        {{"--settings", Path("nikde"), "info"},
         "zkctl: složka nastavení " + Path("nikde") + " neexistuje\n"},
    };
    for (const Case& c : cases) {
        const Outcome r = Run(c.Arguments);
        EXPECT_EQ(r.Code, ExitCode::kExitFile) << c.Message;
        EXPECT_EQ(r.Err, c.Message);
    }
}

// A backup never goes where anything has the name, a link to nowhere too.
TEST_F(Zkctl, ADanglingLinkIsAnExistingName) {
    fs::create_symlink(Path("nikam.json"), Path("z.json"));
    const Outcome r = Run({"backup", Path("z.json")});
    EXPECT_EQ(r.Code, ExitCode::kExitFile);
    EXPECT_EQ(r.Err,
              "zkctl: soubor " + Path("z.json") + " už existuje (přepíše ho volba --force)\n");
    EXPECT_TRUE(fs::is_symlink(Path("z.json")));
    EXPECT_FALSE(fs::exists(Path("nikam.json")));
}

TEST_F(Zkctl, JsonWinsOverCsv) {
    const Outcome r = Run({"--json", "watch", "din", "--count", "2", "--interval", "1", "--csv"});
    ASSERT_EQ(r.Code, 0) << r.Err;
    std::istringstream lines(r.Out);
    std::string line;
    std::size_t objects = 0;
    while (std::getline(lines, line)) {
        const auto json = nlohmann::json::parse(line, nullptr, false);
        EXPECT_TRUE(json.is_object()) << line;
        objects += json.is_object() ? 1 : 0;
    }
    EXPECT_EQ(objects, 2u);
}

// A module whose version reads ESC [ 2 J would clear the technician's screen.
class ZkctlWithAStrangeModule : public Zkctl {
protected:
    std::vector<zksim::ModuleSpec> Modules() const override {
        return {{1, zksim::Model::ZK4411, "\x1B[2J", 4, {}, {}, {}},
                {2, zksim::Model::ZK4411, "1.03", 4, {}, {}, {}}};
    }
};

TEST_F(ZkctlWithAStrangeModule, ItsTextsAreShownEscaped) {
    const Outcome info = Run({"info"});
    ASSERT_EQ(info.Code, 0) << info.Err;
    EXPECT_NE(info.Out.find("Modul: ZK-4411  v.\\x1B[2J\nModel: ZK-4411\nVerze: \\x1B[2J\n"),
              std::string::npos)
        << info.Out;

    const Outcome backup = Run({"backup", Path("z.json")});
    ASSERT_EQ(backup.Code, 0) << backup.Err;
    EXPECT_EQ(backup.Out.rfind("Záloha modulu ZK-4411  v.\\x1B[2J (adresa 1)", 0), 0u);

    const Outcome diff = Run({"-a", "2", "diff", Path("z.json")});
    EXPECT_EQ(diff.Code, ExitCode::kExitDifferences);
    EXPECT_EQ(diff.Out, "verze: 1.03 → \\x1B[2J\n");

    const Outcome scan = Run({"scan", "--to", "2"});
    EXPECT_NE(scan.Out.find("adresa 1: ZK-4411 v.\\x1B[2J\n"), std::string::npos) << scan.Out;
    const Outcome csv = Run({"scan", "--to", "2", "--csv"});
    EXPECT_NE(csv.Out.find("1,,ZK-4411,\\x1B[2J,\n"), std::string::npos) << csv.Out;

    for (const Outcome& r : {info, backup, diff, scan, csv})
        EXPECT_EQ(r.Out.find('\x1B'), std::string::npos) << r.Out;
    // JSON carries the text itself, escaped the JSON way.
    const Outcome json = Run({"--json", "info"});
    EXPECT_EQ(nlohmann::json::parse(json.Out)["version"], "\x1B[2J");
}

}  // namespace

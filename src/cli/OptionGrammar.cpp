/*
 * Builds zkctl's command-line grammar with CLI11 and parses argv into an Options record.
 * ParseArguments creates the root app and adds the connection options shared by all sub-commands.
 * Each Add helper then adds a group of sub-commands, binding every option straight to a field of
 * Options or Options::Cal. It also records each runnable sub-command with its Command in a Chosen
 * list. After parsing, the first entry in that list that CLI11 marks as parsed decides the
 * command. A help request gives no command with exit code 0, and a refused command line gives no
 * command with the usage exit code.
 */
#include "cli/OptionGrammar.h"

#include <CLI/CLI.hpp>
#include <ostream>
#include <utility>
#include <vector>

#include "cli/Commands.h"
#include "cli/UsageTexts.h"
#include "cli/Zkctl.h"

namespace zk::cli {
namespace {

// The sub-commands as they are added, and the command each runs.
using Chosen = std::vector<std::pair<CLI::App*, Command>>;

// Every sub-command gets the same setup. With fallthrough, options the sub-command does not know
// go to its parent, so connection options may also follow the sub-command name. The groups place
// sub-commands and their options under Czech headings in help, and the help flag is redefined to
// carry a Czech description.
CLI::App* Sub(CLI::App& parent, const char* name, const char* description) {
    CLI::App* sub = parent.add_subcommand(name, description);
    sub->fallthrough();
    sub->group("Podpříkazy");
    sub->option_defaults()->group("Volby");
    sub->set_help_flag("-h,--help", "vypíše nápovědu k podpříkazu");
    return sub;
}

// These options are added on the root app, so with the sub-commands' fallthrough they are accepted
// before or after any sub-command. Fields held as std::optional or empty strings stay unset when
// the option is absent, so later code can tell a given value from a missing one; Retries instead
// starts at 2.
void AddConnectionOptions(CLI::App& app, Options& o) {
    app.add_option("--settings", o.SettingsFolder,
                   "složka se souborem zksetup.ini (jinak ten, který najde zksetup)")
        ->type_name("SLOŽKA");
    app.add_option("-i,--interface", o.InterfaceName,
                   "rozhraní: com, isa, pci, usb, lan, modbus, euart")
        ->type_name("ROZHRANÍ");
    app.add_option("-p,--port", o.Port,
                   "číslo portu COMx, bázová adresa ISA (2A0h) nebo řadič EUART 1-4")
        ->type_name("PORT");
    app.add_option("--ip", o.Ip, "IP adresa LAN konvertoru")->type_name("ADRESA");
    app.add_option("--udp-port", o.UdpPort, "UDP port LAN konvertoru")
        ->check(NumberIn(1, 65535))
        ->type_name("PORT");
    app.add_option("-a,--address", o.Address, "adresa modulu 0-255")
        ->check(NumberIn(0, 255))
        ->type_name("ADRESA");
    // The only range enforced here for the speed is 1 to 4294967295; the 600-115200 in the
    // description is not checked by this option.
    app.add_option("-s,--speed", o.Speed, "komunikační rychlost v Bd (600-115200)")
        ->check(NumberIn(1, 4294967295))
        ->type_name("BD");
    app.add_option("--parity", o.Parity, "parita: suda, licha, zadna")->type_name("PARITA");
    app.add_option("-t,--timeout", o.Timeout,
                   "čekání na odpověď v ms: UDP timeout LAN konvertoru, odpověď Modbus RTU; u scan "
                   "čekání při hledání")
        ->check(NumberIn(1, 65535))
        ->type_name("MS");
    app.add_option("--retries", o.Retries,
                   "kolikrát zopakovat výměnu, na kterou modul neodpověděl (2); zápis jen "
                   "po přečtení buňky")
        ->check(NumberIn(0, 100))
        ->type_name("N");
    // --trace and --json move to the "Výstup" group, away from the "Připojení" default that
    // ParseArguments sets before this function runs.
    app.add_option("--trace", o.TraceFile,
                   "zapíše každou výměnu s modulem do souboru (JSON Lines, připojí na konec)")
        ->type_name("SOUBOR")
        ->group("Výstup");
    app.add_flag("--json", o.Json, "výstup jako JSON (watch: jeden objekt na řádek)")
        ->group("Výstup");
}

// Only leaf sub-commands are put into `chosen`; "config" itself never maps to a Command.
void AddScanInfoConfig(CLI::App& app, Options& o, Chosen& chosen) {
    CLI::App* scan = Sub(app, "scan", "vyhledá moduly na sběrnici (jen čte)");
    scan->add_option("--from", o.ScanFrom, "první adresa")
        ->check(NumberIn(0, 255))
        ->type_name("ADRESA");
    scan->add_option("--to", o.ScanTo, "poslední adresa")
        ->check(NumberIn(0, 255))
        ->type_name("ADRESA");
    scan->add_flag("--all-speeds", o.AllSpeeds, "všechny rychlosti 600-115200 Bd (jen COMx)");
    scan->add_flag("--csv", o.Csv, "tabulka jako CSV");
    chosen.emplace_back(scan, Command::Scan);

    chosen.emplace_back(Sub(app, "info", "identifikace modulu, jeho adresa a rychlost"),
                        Command::Info);

    CLI::App* config = Sub(app, "config", "konfigurace modulu");
    // Requiring one sub-command makes a bare "config" a parse error, so exactly one of get or set
    // must follow.
    config->require_subcommand(1);
    chosen.emplace_back(
        Sub(*config, "get", "přečte adresu, rychlost, rozsahy, negace a počáteční stavy"),
        Command::ConfigGet);
    CLI::App* configSet = Sub(*config, "set",
                              "zapíše jednu položku a ověří ji zpětným čtením:\n"
                              "  address N | speed BD | range AINn ROZSAH |\n"
                              "  din-negation MASKA | dout-negation MASKA | dout-initial MASKA");
    // Two or three tokens: an item and its value, or "range AINn ROZSAH" with three. An empty type
    // name keeps a type label out of the help line.
    configSet->add_option("položka", o.Values, "položka a hodnota")
        ->required()
        ->expected(2, 3)
        ->type_name("");
    chosen.emplace_back(configSet, Command::ConfigSet);
}

// backup, restore and diff all bind their file arguments to the same Options::Files vector and
// their flags to shared fields such as Force. The root accepts one sub-command, so in a run the
// shared fields hold only that sub-command's values.
void AddBackupRestoreDiff(CLI::App& app, Options& o, Chosen& chosen) {
    CLI::App* backup =
        Sub(app, "backup", "zálohuje identitu, konfiguraci a kalibraci modulu do souboru JSON");
    backup->add_option("soubor", o.Files, "soubor zálohy")
        ->required()
        ->expected(1)
        ->type_name("SOUBOR");
    backup->add_flag("--force", o.Force, "přepíše existující soubor");
    chosen.emplace_back(backup, Command::Backup);

    CLI::App* restore =
        Sub(app, "restore",
            "obnoví modul ze zálohy: vypíše změny, uloží zálohu modulu před obnovou\n"
            "a zapíše jen odlišné buňky, každou ověří zpětným čtením");
    restore->add_option("soubor", o.Files, "soubor zálohy")
        ->required()
        ->expected(1)
        ->type_name("SOUBOR");
    restore->add_flag("--address-speed", o.AddressAndSpeed,
                      "převezme i adresu a rychlost ze zálohy");
    restore->add_option("--undo", o.Undo, "kam uložit zálohu modulu před obnovou")
        ->type_name("SOUBOR");
    restore->add_flag("--force", o.Force, "soubor --undo přepíše, existuje-li");
    restore->add_flag("--dry-run", o.DryRun, "jen vypíše změny, nic nezapíše (ani soubor)");
    restore->add_flag("--confirm", o.Confirm, "před zápisem se zeptá");
    chosen.emplace_back(restore, Command::Restore);

    CLI::App* diff =
        Sub(app, "diff", "porovná modul se zálohou, nebo dvě zálohy (návratový kód 1: liší se)");
    // One file compares the connected module with that backup; two files compare the two backups
    // without the module.
    diff->add_option("soubory", o.Files, "záloha, nebo dvě zálohy")
        ->required()
        ->expected(1, 2)
        ->type_name("SOUBOR");
    diff->add_flag("--address-speed", o.AddressAndSpeed, "porovná i adresu a rychlost");
    chosen.emplace_back(diff, Command::Diff);
}

// watch, dout set and cnt store their positional words as text in Options::Watched,
// Options::Values and Options::Action. Only the word lists and counts are checked here; turning
// masks and numbers into values is left to each command.
void AddWatchDoutCnt(CLI::App& app, Options& o, Chosen& chosen) {
    CLI::App* watch = Sub(
        app, "watch", "sleduje vstupy, status nebo čítače, jeden řádek na čtení (Ctrl-C skončí)");
    watch->add_option("co", o.Watched, "ain, din, status nebo cnt")
        ->required()
        ->check(OneOf(WatchedNames()))
        ->type_name("CO");
    watch->add_option("--interval", o.Interval, "odstup čtení v ms (100)")
        ->check(NumberIn(1, 3600000))
        ->type_name("MS");
    // A --count of 0 passes the check; the field stays empty when the option is not given.
    watch->add_option("--count", o.Count, "počet čtení (jinak do Ctrl-C)")
        ->check(NumberIn(0, 4294967295))
        ->type_name("N");
    watch->add_flag("--csv", o.Csv, "řádky jako CSV se záhlavím (s --json platí JSON)");
    chosen.emplace_back(watch, Command::Watch);

    CLI::App* dout = Sub(app, "dout", "digitální výstupy");
    dout->require_subcommand(1);
    CLI::App* doutSet = Sub(*dout, "set", "nastaví DOUT0-DOUT31 podle masky (bit n = DOUTn)");
    doutSet->add_option("maska", o.Values, "32bitová maska, desítkově nebo 0x...")
        ->required()
        ->expected(1)
        ->type_name("MASKA");
    chosen.emplace_back(doutSet, Command::DoutSet);

    CLI::App* cnt = Sub(app, "cnt", "čítače: start|stop|clear [0|1], preset 0|1 HODNOTA");
    cnt->add_option("akce", o.Action, "start, stop, clear nebo preset")
        ->required()
        ->check(OneOf({"start", "stop", "clear", "preset"}))
        ->type_name("AKCE");
    // Zero to two words: none acts on both counters, one picks counter 0 or 1, and preset takes a
    // counter and a value.
    cnt->add_option("hodnoty", o.Values, "čítač (0 nebo 1, bez něj oba); u preset čítač a hodnota")
        ->expected(0, 2)
        ->type_name("");
    chosen.emplace_back(cnt, Command::Counters);

    CLI::App* stats = Sub(app, "stats",
                          "statistika výměn ze záznamu --trace: počet, chyby podle kódu a doba "
                          "odezvy (min/p50/p95/p99/max) pro každou adresu a příkaz");
    stats->add_option("soubor", o.Files, "soubor záznamu komunikace")
        ->required()
        ->expected(1)
        ->type_name("SOUBOR");
    chosen.emplace_back(stats, Command::Stats);
}

// The cal sub-commands write into CalOptions rather than Options. Fractional settings such as
// tolerance and band are bound as strings, so this grammar accepts any text for them, and only the
// integer counts get a range check here.
void AddCal(CLI::App& app, CalOptions& o, Chosen& chosen) {
    CLI::App* cal =
        Sub(app, "cal", "protokol kalibrace: stav před seřízením, seřízení, stav po seřízení");
    cal->require_subcommand(1);

    CLI::App* record = Sub(*cal, "record",
                           "změří vstup v zkušebních bodech, seřídí ho a změří znovu; uloží "
                           "protokol");
    // record takes the input and range as required positionals. history's --input and --range bind
    // to these same fields, so both sub-commands share CalOptions::Input and CalOptions::Range.
    record->add_option("vstup", o.Input, "AIN0-AIN11")->required()->type_name("AINn");
    record->add_option("rozsah", o.Range, "rozsah (\"+/- 10V ss\", \"20mA st\", 0-13)")
        ->required()
        ->type_name("ROZSAH");
    record->add_option("--points", o.Points, "zkušební body v % rozsahu (0;25;50;75;100)")
        ->type_name("BODY");
    record->add_option("--tolerance", o.Tolerance, "tolerance v % rozsahu (podle rozsahu)")
        ->type_name("%");
    record
        ->add_option("--guard-band", o.GuardBand,
                     "ochranné pásmo v % rozsahu (0: jednoduché přijetí)")
        ->type_name("%");
    record->add_option("--readings", o.Readings, "ustálení: počet čtení v řadě (5)")
        ->check(NumberIn(1, 1000))
        ->type_name("N");
    record->add_option("--band", o.Band, "ustálení: pásmo v % rozsahu (pětina tolerance)")
        ->type_name("%");
    record->add_option("--reading-interval", o.ReadingInterval, "ustálení: odstup čtení v ms (200)")
        ->check(NumberIn(1, 600000))
        ->type_name("MS");
    record->add_option("--stable-timeout", o.StableTimeout, "ustálení: nejdéle v s (10)")
        ->type_name("S");
    record
        ->add_option("--values", o.ValuesFile,
                     "přiložené hodnoty ze souboru, řádek na krok (prázdný: jmenovitá)")
        ->type_name("SOUBOR");
    record->add_flag("--skip-adjust", o.SkipAdjust,
                     "vynechá seřízení, vyhovuje-li stav před seřízením");
    record->add_option("--serial", o.Serial, "výrobní číslo modulu (složka protokolů)")
        ->type_name("TEXT");
    record->add_option("--technician", o.Technician, "jméno technika")->type_name("TEXT");
    record->add_option("--ambient", o.Ambient, "okolní podmínky")->type_name("TEXT");
    record->add_option("--ref-maker", o.RefMaker, "etalon: výrobce")->type_name("TEXT");
    record->add_option("--ref-model", o.RefModel, "etalon: typ")->type_name("TEXT");
    record->add_option("--ref-serial", o.RefSerial, "etalon: výrobní číslo")->type_name("TEXT");
    record->add_option("--ref-certificate", o.RefCertificate, "etalon: číslo kalibračního listu")
        ->type_name("TEXT");
    record->add_option("--ref-due", o.RefDue, "etalon: platnost kalibrace do (RRRR-MM-DD)")
        ->type_name("DATUM");
    record->add_option("--ref-uncertainty", o.RefUncertainty, "etalon: nejistota")
        ->type_name("TEXT");
    record->add_option("--records", o.RecordsFolder, "složka protokolů")->type_name("SLOŽKA");
    chosen.emplace_back(record, Command::CalRecord);

    CLI::App* report = Sub(*cal, "report", "vytvoří z protokolu kalibrační list PDF");
    report->add_option("protokol", o.File, "protokol (JSON)")->required()->type_name("SOUBOR");
    report->add_option("-o,--output", o.Output, "soubor PDF (jinak vedle protokolu)")
        ->type_name("SOUBOR");
    report->add_flag("--force", o.Force, "přepíše existující soubor PDF");
    chosen.emplace_back(report, Command::CalReport);

    CLI::App* verify = Sub(*cal, "verify", "ověří kontrolní součet SHA-256 protokolu");
    verify->add_option("protokol", o.File, "protokol (JSON)")->required()->type_name("SOUBOR");
    chosen.emplace_back(verify, Command::CalVerify);

    CLI::App* history = Sub(
        *cal, "history", "vypíše drift: předchozí stav po seřízení vedle nynějšího stavu před ním");
    // CalOptions::File is the record for report and verify, but the folder for history, where it
    // is optional.
    history->add_option("složka", o.File, "složka protokolů modulu (jinak podle modulu)")
        ->type_name("SLOŽKA");
    history->add_option("--input", o.Input, "jen vstup AINn")->type_name("AINn");
    history->add_option("--range", o.Range, "jen rozsah")->type_name("ROZSAH");
    history->add_option("--serial", o.Serial, "výrobní číslo modulu")->type_name("TEXT");
    history->add_option("--records", o.RecordsFolder, "složka protokolů")->type_name("SLOŽKA");
    chosen.emplace_back(history, Command::CalHistory);
}

// Log options are bound to the log fields of Options, not to LogCommandOptions; copying them
// across happens elsewhere.
void AddLog(CLI::App& app, Options& o, Chosen& chosen) {
    CLI::App* log =
        Sub(app, "log",
            "zaznamenává průběh hodnot do souboru CSV až do --duration nebo Ctrl-C\n"
            "  (kanály: ain, din, cnt, st, jednotlivě ain3, din0-7, st4; odděleny čárkou)");
    log->add_option("kanály", o.Channels, "kanály (ain)")->type_name("KANÁLY");
    log->add_option("-o,--output", o.LogFile, "soubor CSV (s rotací základ jmen souborů)")
        ->required()
        ->type_name("SOUBOR");
    // NumberIn(50, 10000) rejects, for example, --period 20 at parse time, while the field's
    // default of 100 applies when the option is absent.
    log->add_option("--period", o.PeriodMs, "perioda vzorkování v ms, 50-10000 (100)")
        ->check(NumberIn(50, 10000))
        ->type_name("MS");
    log->add_flag("--fastest", o.Fastest, "vzorkuje, jak nejrychleji linka dovolí");
    log->add_option("--separator", o.Separator,
                    "oddělovač: ; (desetinná čárka) nebo , (desetinná tečka)")
        ->check(OneOf({";", ","}))
        ->type_name("ZNAK");
    // The lowest value accepted is 1, so RotateMb keeps its default of 0 only when --rotate-size
    // is absent; 0 thus means no size rotation was asked for.
    log->add_option("--rotate-size", o.RotateMb, "nový soubor po N MB")
        ->check(NumberIn(1, 1000000))
        ->type_name("MB");
    log->add_flag("--rotate-hourly", o.RotateHourly, "nový soubor každou celou hodinu (UTC)");
    log->add_option("--duration", o.DurationS, "jak dlouho zaznamenávat, v sekundách")
        ->check(NumberIn(1, 100000000))
        ->type_name("S");
    log->add_flag("--force", o.Force, "přepíše existující soubor (bez rotace)");
    chosen.emplace_back(log, Command::Log);
}

}  // namespace

// Registration order decides how help lists things and which Chosen entry is found first after
// parsing.
ParsedArguments ParseArguments(int argc, const char* const* argv, Options& options,
                               std::ostream& out, std::ostream& err) {
    CLI::App app(
        "zkctl – vyhledání, nastavení, sledování a záloha modulů ZK-4410/4411/4412.\n"
        "Připojení se bere ze souboru nastavení zksetup.ini, jak ho najde zksetup; volby ho "
        "přepíší.",
        "zkctl");
    TranslateHelp(app);
    app.set_help_flag("-h,--help", "vypíše nápovědu")->group("Volby");
    // A bare "zkctl" with no sub-command fails to parse and ends with the usage exit code.
    app.require_subcommand(1);
    app.fallthrough();
    // This is set after the help flag, so help stays in "Volby" while the root options added
    // afterwards fall under "Připojení".
    app.option_defaults()->group("Připojení");
    app.footer(
        "Návratové kódy: 0 v pořádku, 1 diff: rozdíly nalezeny, 2 chybné volby, 3 připojení,\n"
        "4 modul neodpovídá, 5 zápis selhal nebo odmítnut, 6 zpětné čtení nesouhlasí,\n"
        "7 soubor, 8 cal: vstup nevyhovuje toleranci, 9 cal: hodnota se neustálila,\n"
        "130 zastaveno (Ctrl-C).");
    AddConnectionOptions(app, options);
    Chosen chosen;
    AddScanInfoConfig(app, options, chosen);
    AddBackupRestoreDiff(app, options, chosen);
    AddWatchDoutCnt(app, options, chosen);
    AddCal(app, options.Cal, chosen);
    AddLog(app, options, chosen);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 reports a help request as a ParseError whose exit code is 0. app.exit prints the
        // help to `out`, and the caller gets no command with exit code 0.
        if (e.get_exit_code() == 0) {
            app.exit(e, out, err);
            return {std::nullopt, kExitOk};
        }
        // Any other parse error becomes one line on `err` and the usage exit code.
        err << "zkctl: chybné volby: " << UsageErrorText(e) << " (zkctl --help)\n";
        return {std::nullopt, kExitUsage};
    }
    // The first parsed leaf in registration order wins; for example, "zkctl config get" marks both
    // config and get as parsed, but only get is in `chosen`, so the result is ConfigGet.
    for (const auto& [sub, command] : chosen)
        if (sub->parsed()) return {command, kExitOk};
    return {std::nullopt, kExitUsage};
}

}  // namespace zk::cli

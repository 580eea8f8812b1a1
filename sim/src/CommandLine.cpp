/*
 * Turns the zkmodsim argument list into SimulatorOptions. Each option name is looked up in a table
 * whose rows say whether a value follows and which handler applies it; handlers write into the
 * options through a Parsing context and refuse a value by setting its error string, which stops
 * the parse. --module, --com and --isa-base replace their default list on first use and append
 * afterwards. --signal and --skew settings are only collected while parsing and are applied to the
 * module list once every option is read.
 */
#include "CommandLine.h"

#include <optional>
#include <string_view>

#include "OptionValues.h"
#include "protocol/NumberSyntax.h"

namespace zksim {

namespace {

// Decimal digits unless the caller names another rule, as --isa-base does with hexadecimal.
template <std::integral T>
std::optional<T> ParseNumber(std::string_view text,
                             const zk::WholeNumberRule& rule = zk::kDecimalDigits) {
    return zk::ParseWholeNumber<T>(text, rule);
}

// What the options have set so far.
struct Parsing {
    // Error aliases the caller's error string, so a refusal is seen by ParseCommandLine as soon as
    // the handler returns.
    Parsing(CommandLine& into, std::string& reason) : Result(into), Error(reason) {}

    SimulatorOptions& Options() { return Result.Options; }
    void Refuse(std::string why) { Error = std::move(why); }
    // The first --module, --com or --isa-base replaces the default list, later
    // ones add to it.
    template <typename T>
    std::vector<T>& Listed(bool& given, std::vector<T>& list) {
        // The list holds defaults until the option's first use; --com 2 --com 3 yields [2, 3],
        // without the default port.
        if (!given) list.clear();
        given = true;
        return list;
    }

    CommandLine& Result;
    std::string& Error;  // a refused value's reason
    std::string Option;  // the one being read
    bool ModulesGiven = false;
    bool ComGiven = false;
    bool IsaGiven = false;
    // Held back until every module is known; see the end of ParseCommandLine.
    std::vector<InputSetting> InputSettings;
};

using Value = const std::string&;

// One row per spelling, so --help and -h are two rows with the same effect.
struct OptionRow {
    std::string_view Name;
    bool TakesValue;
    // Refuses a value by setting the error; a flag gets "".
    void (*Apply)(Parsing& parsing, Value value);
};

void AddModule(Parsing& p, Value value) {
    auto& modules = p.Listed(p.ModulesGiven, p.Options().Modules);
    ModuleSpec spec;
    // The spec is added only when ParseModule returns true.
    if (ParseModule(value, spec, p.Error)) modules.push_back(spec);
}

void AddComPort(Parsing& p, Value value) {
    const auto port = ParseNumber<unsigned>(value);
    // Port 0, ports above 255 and text that is not a decimal number are all refused.
    if (!port || *port == 0 || *port > 255)
        return p.Refuse("--com " + value + ": a port number 1-255");
    p.Listed(p.ComGiven, p.Options().ComPorts).push_back(*port);
}

void AddPacedLine(Parsing& p, Value value) {
    PacedLine line;
    if (ParsePaced(value, line, p.Error)) p.Options().PacedLines.push_back(line);
}

void SetUdpPort(Parsing& p, Value value) {
    // Port 0 is accepted here; the usage text gives it as any free port.
    const auto port = ParseNumber<std::uint16_t>(value);
    if (!port) return p.Refuse("--udp-port " + value + ": a port 0-65535");
    p.Options().UdpPort = *port;
}

void AddIsaBase(Parsing& p, Value value) {
    const auto base = ParseNumber<unsigned>(value, zk::kHexDigits);
    // Hexadecimal up to FFF, so "300" means 0x300.
    if (!base || *base > 0xFFF)
        return p.Refuse("--isa-base " + value + ": a hexadecimal address up to FFF");
    p.Listed(p.IsaGiven, p.Options().IsaBases).push_back(*base);
}

void SetStateFile(Parsing& p, Value value) {
    // The name is stored before the check, but an empty one still fails the whole parse.
    p.Options().StateFile = value;
    if (value.empty()) p.Refuse("--state: a file name");
}

void AddInputSetting(Parsing& p, Value value) {
    InputSetting setting;
    // p.Option tells ParseInputSetting whether the value came from --signal or --skew, since both
    // rows share this handler.
    if (ParseInputSetting(p.Option, value, setting, p.Error)) p.InputSettings.push_back(setting);
}

void AddFault(Parsing& p, Value value) {
    FaultRule rule;
    if (ParseFault(value, rule, p.Error)) p.Options().Faults.Rules.push_back(rule);
}

void SetDelay(Parsing& p, Value value) {
    ParseDelay(value, p.Options().Faults.DelayMs, p.Options().Faults.DelayUpToMs, p.Error);
}

void SetSeed(Parsing& p, Value value) {
    const auto seed = ParseNumber<std::uint64_t>(value);
    if (!seed) return p.Refuse("--seed " + value + ": a number");
    p.Options().Faults.Seed = *seed;
}

// Searched linearly by exact name. --no-com marks the port list as given before clearing it, so
// --com 2 --no-com --com 3 leaves [3].
constexpr OptionRow kOptionRows[] = {
    {"--help", false, [](Parsing& p, Value) { p.Result.Help = true; }},
    {"-h", false, [](Parsing& p, Value) { p.Result.Help = true; }},
    {"--module", true, AddModule},
    {"--com", true, AddComPort},
    {"--no-com", false,
     [](Parsing& p, Value) { p.Listed(p.ComGiven, p.Options().ComPorts).clear(); }},
    {"--paced", true, AddPacedLine},
    {"--udp-host4", true, [](Parsing& p, Value v) { p.Options().UdpHost4 = v; }},
    {"--udp-host6", true, [](Parsing& p, Value v) { p.Options().UdpHost6 = v; }},
    {"--udp-port", true, SetUdpPort},
    {"--no-udp", false, [](Parsing& p, Value) { p.Options().Udp = false; }},
    {"--no-cards", false, [](Parsing& p, Value) { p.Options().Cards = false; }},
    {"--isa-base", true, AddIsaBase},
    {"--state", true, SetStateFile},
    {"--signal", true, AddInputSetting},
    {"--skew", true, AddInputSetting},
    {"--no-control", false, [](Parsing& p, Value) { p.Options().Control = false; }},
    {"--fault", true, AddFault},
    {"--delay-ms", true, SetDelay},
    {"--seed", true, SetSeed},
};

const OptionRow* OptionRowOf(std::string_view name) {
    for (const OptionRow& row : kOptionRows)
        if (row.Name == name) return &row;
    return nullptr;
}

}  // namespace

std::string UsageText() {
    return "Usage: zkmodsim [options]\n"
           "Plays ZK-4410/4411/4412 modules on pseudo-terminals (Trelbus-2 and Modbus RTU),\n"
           "UDP (LAN converter) and the virtual card sockets, until SIGINT or SIGTERM.\n"
           "\n"
           "  --module ADDR:MODEL[:VERSION[:BAUDCODE]]  a module (repeatable; MODEL "
           "4410|4411|4412,\n"
           "                         VERSION up to 4 characters, BAUDCODE 0-8; default "
           "1:4411:1.03:4)\n"
           "  --com N                publish a pseudo-terminal as com<N> (repeatable; default 1)\n"
           "  --no-com               no pseudo-terminal\n"
           "  --paced N[:SETTINGS]   com<N> keeps a real line's timing (repeatable): characters\n"
           "                         at the line's speed both ways, the reply after a turnaround;\n"
           "                         SETTINGS turnaround=US (default 3 characters),\n"
           "                         parity=none|even|odd (default even)\n"
           "  --udp-host4 ADDR       IPv4 address for UDP (default 127.0.0.1)\n"
           "  --udp-host6 ADDR       IPv6 address for UDP (default ::1; empty = none)\n"
           "  --udp-port N           UDP port (default 5000; 0 = any free port)\n"
           "  --no-udp               no UDP\n"
           "  --no-cards             no virtual card sockets\n"
           "  --isa-base HEX         ISA card base address (repeatable; default 300)\n"
           "  --state FILE           keep the configuration memories in FILE between runs\n"
           "  --signal N[@ADDR]:SIGNAL  the signal on AIN N (repeatable; of the module at ADDR,\n"
           "                         else of every module); SIGNAL SHAPE[:SETTINGS], SHAPE\n"
           "                         const|ramp|sine|square, SETTINGS offset=X,amp=X,period=S,\n"
           "                         noise=X (V or mA, seconds; a bare number first is the\n"
           "                         offset), e.g. 3:const:4.5, 0:sine:amp=5,period=10,noise=0.01\n"
           "  --skew N[@ADDR]:gain=G,offset=C  AIN N's own error, which calibration corrects\n"
           "                         (C in counts of the uncalibrated register)\n"
           "  --no-control           no control socket\n"
           "  --fault KIND:SETTINGS  inject a fault (repeatable); KIND no-reply|delay|bad-crc|\n"
           "                         truncated|garbage|wrong-address|duplicate|second-reply|\n"
           "                         refuse-write|modbus-exception; SETTINGS prob=P,at=K,every=N\n"
           "                         (any of them)\n"
           "  --delay-ms N[-M]       how late a delayed reply comes (default 3000); N-M: each\n"
           "                         delay drawn between N and M, evenly on a logarithmic scale\n"
           "  --seed N               seed of the fault probabilities (default 1)\n"
           "  --help                 this text\n"
           "\n"
           "\n"
           "Endpoints live in $XDG_RUNTIME_DIR/zk, else /tmp/zk-<uid>. While it runs,\n"
           "\"zkmodsim ctl COMMAND\" sets signals and skews over its control socket there;\n"
           "\"zkmodsim ctl help\" lists the commands.\n";
}

bool ParseCommandLine(const std::vector<std::string>& arguments, CommandLine& result,
                      std::string& error) {
    // Cleared first because a non-empty error after a handler is what signals a refusal.
    error.clear();
    Parsing parsing(result, error);
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // "--name=value" or "--name value".
        std::string option = arguments[i];
        std::optional<std::string> inlineValue;
        // Only "--" options split at '=': "--udp-port=0" gives the value "0", while "-h=x" is
        // looked up whole and is unknown.
        if (const auto equals = option.find('=');
            option.starts_with("--") && equals != std::string::npos) {
            inlineValue = option.substr(equals + 1);
            option.resize(equals);
        }
        const OptionRow* row = OptionRowOf(option);
        if (row == nullptr) {
            error = "unknown option " + arguments[i];
            return false;
        }
        std::string value;
        // A flag with an inline value, such as "--help=x", is refused.
        if (!row->TakesValue) {
            if (inlineValue) {
                error = option + " takes no value";
                return false;
            }
        } else if (inlineValue) {
            value = *inlineValue;
        } else if (i + 1 < arguments.size()) {
            // The next argument is taken verbatim even if it looks like an option: "--state
            // --help" names a file "--help".
            value = arguments[++i];
        } else {
            error = option + ": value missing";
            return false;
        }
        // Set before Apply so a handler shared by two rows can tell which one called it.
        parsing.Option = option;
        row->Apply(parsing, value);
        if (!error.empty()) return false;
    }
    // Applied last because the first --module drops the default modules and a setting may come
    // before the module it names.
    return ApplyInputSettings(parsing.InputSettings, result.Options.Modules, error);
}

}  // namespace zksim

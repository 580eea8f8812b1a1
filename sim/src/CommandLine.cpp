#include "CommandLine.h"

#include <optional>
#include <string_view>

#include "AnalogInputs.h"
#include "SignalText.h"
#include "protocol/NumberSyntax.h"

namespace zksim {

namespace {

constexpr unsigned kLongestDelayMs = 600000;

template <std::integral T>
std::optional<T> ParseNumber(std::string_view text,
                             const zk::WholeNumberRule& rule = zk::kDecimalDigits) {
    return zk::ParseWholeNumber<T>(text, rule);
}

std::optional<double> ParseProbability(std::string_view text) {
    const auto value = zk::ParseDecimalNumber(text, zk::kPlainDecimal);
    if (!value || *value < 0.0 || *value > 1.0) return std::nullopt;
    return value;
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        const auto at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

std::optional<Model> ParseModel(std::string_view text) { return zk::ModelOfNumberOrName(text); }

bool ParseModule(std::string_view text, ModuleSpec& spec, std::string& error) {
    const auto parts = Split(text, ':');
    const auto address = ParseNumber<unsigned>(parts[0]);
    const auto model = parts.size() >= 2 ? ParseModel(parts[1]) : std::nullopt;
    if (parts.size() > 4 || !address || *address > 255 || !model) {
        error = "--module " + std::string(text) +
                ": expected ADDR:MODEL[:VERSION[:BAUDCODE]], ADDR 0-255, MODEL 4410|4411|4412";
        return false;
    }
    spec.address = static_cast<std::uint8_t>(*address);
    spec.model = *model;
    if (parts.size() >= 3) {
        if (parts[2].empty() || parts[2].size() > 4) {
            error = "--module " + std::string(text) + ": the version has 1-4 characters";
            return false;
        }
        spec.version = std::string(parts[2]);
    }
    if (parts.size() == 4) {
        const auto code = ParseNumber<unsigned>(parts[3]);
        if (!code || *code > 8) {
            error = "--module " + std::string(text) + ": baud code 0-8";
            return false;
        }
        spec.baudCode = static_cast<std::uint8_t>(*code);
    }
    return true;
}

struct FaultName {
    std::string_view name;
    Fault fault;
};
constexpr FaultName kFaultNames[] = {
    {"no-reply", Fault::NoReply},
    {"delay", Fault::DelayedReply},
    {"bad-crc", Fault::BadCrc},
    {"truncated", Fault::TruncatedFrame},
    {"garbage", Fault::Garbage},
    {"wrong-address", Fault::WrongAddress},
    {"duplicate", Fault::LateDuplicate},
    {"second-reply", Fault::SecondReply},
    {"refuse-write", Fault::RefuseConfigWrite},
    {"modbus-exception", Fault::ModbusException},
};

bool ParseFault(std::string_view text, FaultRule& rule, std::string& error) {
    const auto colon = text.find(':');
    const std::string_view name = text.substr(0, colon);
    bool known = false;
    for (const auto& entry : kFaultNames)
        if (entry.name == name) {
            rule.fault = entry.fault;
            known = true;
        }
    const auto bad = [&](const std::string& why) {
        error = "--fault " + std::string(text) + ": " + why;
        return false;
    };
    if (!known) return bad("unknown kind");
    if (colon == std::string_view::npos) return bad("expected KIND:prob=P|at=K|every=N");
    for (const std::string_view setting : Split(text.substr(colon + 1), ',')) {
        const auto equals = setting.find('=');
        const std::string_view key = setting.substr(0, equals);
        const std::string_view value =
            equals == std::string_view::npos ? "" : setting.substr(equals + 1);
        if (key == "prob") {
            const auto p = ParseProbability(value);
            if (!p) return bad("prob is 0..1");
            rule.probability = *p;
        } else if (key == "at" || key == "every") {
            const auto n = ParseNumber<std::uint64_t>(value);
            if (!n || *n == 0) return bad(std::string(key) + " is a positive count");
            (key == "at" ? rule.atExchange : rule.everyNth) = *n;
        } else {
            return bad("unknown setting " + std::string(setting));
        }
    }
    return true;
}

bool ParsePaced(std::string_view text, PacedLine& line, std::string& error) {
    const auto colon = text.find(':');
    const auto port = ParseNumber<unsigned>(text.substr(0, colon));
    const auto bad = [&](const std::string& why) {
        error = "--paced " + std::string(text) + ": " + why;
        return false;
    };
    if (!port || *port == 0 || *port > 255) return bad("a port number 1-255");
    line.comPort = *port;
    if (colon == std::string_view::npos) return true;
    for (const std::string_view setting : Split(text.substr(colon + 1), ',')) {
        const auto equals = setting.find('=');
        const std::string_view key = setting.substr(0, equals);
        const std::string_view value =
            equals == std::string_view::npos ? "" : setting.substr(equals + 1);
        if (key == "turnaround") {
            const auto us = ParseNumber<unsigned>(value);
            if (!us || *us > 10'000'000) return bad("turnaround is 0-10000000 microseconds");
            line.turnaround = std::chrono::microseconds(*us);
        } else if (key == "parity") {
            if (value != "none" && value != "even" && value != "odd")
                return bad("parity is none, even or odd");
            line.parityBit = value != "none";
        } else {
            return bad("unknown setting " + std::string(setting));
        }
    }
    return true;
}

// --signal and --skew, applied once every --module is known.
struct InputSetting {
    std::string option;
    InputTarget target;
    std::optional<AnalogSignal> signal;
    std::optional<InputSkew> skew;
};

bool ParseInputSetting(const std::string& option, std::string_view text, InputSetting& setting,
                       std::string& error) {
    const auto colon = text.find(':');
    const auto bad = [&](const std::string& why) {
        error = option + " " + std::string(text) + ": " + why;
        return false;
    };
    if (colon == std::string_view::npos)
        return bad(option == "--signal" ? "expected N[@ADDR]:SIGNAL"
                                        : "expected N[@ADDR]:gain=G,offset=C");
    std::string why;
    const auto target = ParseInputTarget(text.substr(0, colon), why);
    if (!target) return bad(why);
    setting.option = option;
    setting.target = *target;
    if (option == "--signal")
        setting.signal = ParseSignal(text.substr(colon + 1), why);
    else
        setting.skew = ParseSkew(text.substr(colon + 1), why);
    if (!setting.signal && !setting.skew) return bad(why);
    return true;
}

bool ApplyInputSettings(const std::vector<InputSetting>& settings, std::vector<ModuleSpec>& modules,
                        std::string& error) {
    for (const InputSetting& setting : settings) {
        bool applied = false;
        for (ModuleSpec& spec : modules) {
            if (setting.target.module && *setting.target.module != spec.address) continue;
            const unsigned input = setting.target.input;
            for (unsigned i = static_cast<unsigned>(spec.analog.size()); i <= input; ++i)
                spec.analog.push_back(DefaultAnalogSignal(spec.model, i));
            for (unsigned i = static_cast<unsigned>(spec.skew.size()); i <= input; ++i)
                spec.skew.push_back(DefaultInputSkew(i));
            if (setting.signal) spec.analog[input] = *setting.signal;
            if (setting.skew) spec.skew[input] = *setting.skew;
            applied = true;
        }
        if (!applied) {
            error = setting.option + ": no --module at address " +
                    std::to_string(unsigned{*setting.target.module});
            return false;
        }
    }
    return true;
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
    SimulatorOptions& options = result.options;
    bool modulesGiven = false, comGiven = false, isaGiven = false;
    std::vector<InputSetting> inputSettings;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string option = arguments[i];
        std::optional<std::string> inlineValue;
        if (const auto equals = option.find('=');
            option.starts_with("--") && equals != std::string::npos) {
            inlineValue = option.substr(equals + 1);
            option.resize(equals);
        }
        const auto value = [&](std::string& out) {
            if (inlineValue) {
                out = *inlineValue;
                return true;
            }
            if (i + 1 >= arguments.size()) {
                error = option + ": value missing";
                return false;
            }
            out = arguments[++i];
            return true;
        };
        const auto flag = [&] {
            if (!inlineValue) return true;
            error = option + " takes no value";
            return false;
        };
        std::string text;
        if (option == "--help" || option == "-h") {
            if (!flag()) return false;
            result.help = true;
        } else if (option == "--module") {
            if (!value(text)) return false;
            if (!modulesGiven) options.modules.clear();
            modulesGiven = true;
            ModuleSpec spec;
            if (!ParseModule(text, spec, error)) return false;
            options.modules.push_back(spec);
        } else if (option == "--com") {
            if (!value(text)) return false;
            const auto port = ParseNumber<unsigned>(text);
            if (!port || *port == 0 || *port > 255) {
                error = "--com " + text + ": a port number 1-255";
                return false;
            }
            if (!comGiven) options.comPorts.clear();
            comGiven = true;
            options.comPorts.push_back(*port);
        } else if (option == "--no-com") {
            if (!flag()) return false;
            options.comPorts.clear();
            comGiven = true;
        } else if (option == "--paced") {
            if (!value(text)) return false;
            PacedLine line;
            if (!ParsePaced(text, line, error)) return false;
            options.pacedLines.push_back(line);
        } else if (option == "--udp-host4") {
            if (!value(options.udpHost4)) return false;
        } else if (option == "--udp-host6") {
            if (!value(options.udpHost6)) return false;
        } else if (option == "--udp-port") {
            if (!value(text)) return false;
            const auto port = ParseNumber<std::uint16_t>(text);
            if (!port) {
                error = "--udp-port " + text + ": a port 0-65535";
                return false;
            }
            options.udpPort = *port;
        } else if (option == "--no-udp") {
            if (!flag()) return false;
            options.udp = false;
        } else if (option == "--no-cards") {
            if (!flag()) return false;
            options.cards = false;
        } else if (option == "--isa-base") {
            if (!value(text)) return false;
            const auto base = ParseNumber<unsigned>(text, zk::kHexDigits);
            if (!base || *base > 0xFFF) {
                error = "--isa-base " + text + ": a hexadecimal address up to FFF";
                return false;
            }
            if (!isaGiven) options.isaBases.clear();
            isaGiven = true;
            options.isaBases.push_back(*base);
        } else if (option == "--state") {
            if (!value(options.stateFile)) return false;
            if (options.stateFile.empty()) {
                error = "--state: a file name";
                return false;
            }
        } else if (option == "--signal" || option == "--skew") {
            if (!value(text)) return false;
            InputSetting setting;
            if (!ParseInputSetting(option, text, setting, error)) return false;
            inputSettings.push_back(setting);
        } else if (option == "--no-control") {
            if (!flag()) return false;
            options.control = false;
        } else if (option == "--fault") {
            if (!value(text)) return false;
            FaultRule rule;
            if (!ParseFault(text, rule, error)) return false;
            options.faults.rules.push_back(rule);
        } else if (option == "--delay-ms") {
            if (!value(text)) return false;
            const auto parts = Split(text, '-');
            const auto ms = ParseNumber<unsigned>(parts[0]);
            const auto upTo = parts.size() == 2 ? ParseNumber<unsigned>(parts[1]) : ms;
            if (parts.size() > 2 || !ms || !upTo || *ms > kLongestDelayMs ||
                *upTo > kLongestDelayMs || *upTo < *ms) {
                error = "--delay-ms " + text + ": N or N-M, 0 <= N <= M <= 600000";
                return false;
            }
            options.faults.delayMs = *ms;
            options.faults.delayUpToMs = *upTo;
        } else if (option == "--seed") {
            if (!value(text)) return false;
            const auto seed = ParseNumber<std::uint64_t>(text);
            if (!seed) {
                error = "--seed " + text + ": a number";
                return false;
            }
            options.faults.seed = *seed;
        } else {
            error = "unknown option " + arguments[i];
            return false;
        }
    }
    return ApplyInputSettings(inputSettings, options.modules, error);
}

}  // namespace zksim

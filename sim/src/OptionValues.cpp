/*
 * Turns the simulator's option texts into module specs, fault rules, paced-line settings, delay
 * ranges and per-input signal or skew settings. Each parser sets the fields its text names and
 * leaves the rest as the caller had them. A refused text may leave fields already filled. Input
 * settings are parsed first and applied later by ApplyInputSettings, once every module is known,
 * because they name modules by address.
 */
#include "OptionValues.h"

#include "AnalogInputs.h"
#include "protocol/NumberSyntax.h"

namespace zksim {
namespace {

// Upper bound in milliseconds for both ends of --delay-ms.
constexpr unsigned kLongestDelayMs = 600000;

template <std::integral T>
std::optional<T> ParseNumber(std::string_view text) {
    return zk::ParseWholeNumber<T>(text, zk::kDecimalDigits);
}

// Both ends are allowed, so 0 and 1 are valid probabilities.
std::optional<double> ParseProbability(std::string_view text) {
    const auto value = zk::ParseDecimalNumber(text, zk::kPlainDecimal);
    if (!value || *value < 0.0 || *value > 1.0) return std::nullopt;
    return value;
}

// Always returns at least one part: "a::b" gives "a", "" and "b", and text without the separator
// gives itself, so parts[0] always exists.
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

struct FaultName {
    std::string_view Name;
    zksim::Fault Fault;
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

}  // namespace

// Example: "17:4411:1.2:4" gives address 17, the 4411 model, version "1.2" and baud code 4;
// "17:4411" leaves version and baud code as they were in spec.
bool ParseModule(std::string_view text, ModuleSpec& spec, std::string& error) {
    const auto parts = Split(text, ':');
    const auto address = ParseNumber<unsigned>(parts[0]);
    const auto model = parts.size() >= 2 ? ParseModel(parts[1]) : std::nullopt;
    // More than four parts, an address above 255, or a missing or unknown model is refused before
    // any field is stored.
    if (parts.size() > 4 || !address || *address > 255 || !model) {
        error = "--module " + std::string(text) +
                ": expected ADDR:MODEL[:VERSION[:BAUDCODE]], ADDR 0-255, MODEL 4410|4411|4412";
        return false;
    }
    spec.Address = static_cast<std::uint8_t>(*address);
    spec.Model = *model;
    if (parts.size() >= 3) {
        if (parts[2].empty() || parts[2].size() > 4) {
            error = "--module " + std::string(text) + ": the version has 1-4 characters";
            return false;
        }
        spec.Version = std::string(parts[2]);
    }
    if (parts.size() == 4) {
        const auto code = ParseNumber<unsigned>(parts[3]);
        if (!code || *code > 8) {
            error = "--module " + std::string(text) + ": baud code 0-8";
            return false;
        }
        spec.BaudCode = static_cast<std::uint8_t>(*code);
    }
    return true;
}

// Example: "5-20" gives 5 and 20 ms, and "7" gives 7 and 7; "20-5" and "1-2-3" are refused.
bool ParseDelay(std::string_view text, unsigned& ms, unsigned& upToMs, std::string& error) {
    const auto parts = Split(text, '-');
    const auto low = ParseNumber<unsigned>(parts[0]);
    const auto high = parts.size() == 2 ? ParseNumber<unsigned>(parts[1]) : low;
    if (parts.size() > 2 || !low || !high || *low > kLongestDelayMs || *high > kLongestDelayMs ||
        *high < *low) {
        error = "--delay-ms " + std::string(text) + ": N or N-M, 0 <= N <= M <= 600000";
        return false;
    }
    ms = *low;
    upToMs = *high;
    return true;
}

// Example: "bad-crc:prob=0.1,every=5" sets the kind, a probability and a period. Settings not
// given keep the rule's earlier values, and a repeated key takes its last value.
bool ParseFault(std::string_view text, FaultRule& rule, std::string& error) {
    const auto colon = text.find(':');
    const std::string_view name = text.substr(0, colon);
    bool known = false;
    for (const auto& entry : kFaultNames)
        if (entry.Name == name) {
            rule.Fault = entry.Fault;
            known = true;
        }
    const auto bad = [&](const std::string& why) {
        error = "--fault " + std::string(text) + ": " + why;
        return false;
    };
    if (!known) return bad("unknown kind");
    // A kind alone is refused; "bad-crc:" fails too, because its one empty setting is unknown.
    if (colon == std::string_view::npos) return bad("expected KIND:prob=P|at=K|every=N");
    for (const std::string_view setting : Split(text.substr(colon + 1), ',')) {
        const auto equals = setting.find('=');
        const std::string_view key = setting.substr(0, equals);
        // A setting without '=' gets an empty value, which the number parsers then judge.
        const std::string_view value =
            equals == std::string_view::npos ? "" : setting.substr(equals + 1);
        if (key == "prob") {
            const auto p = ParseProbability(value);
            if (!p) return bad("prob is 0..1");
            rule.Probability = *p;
        } else if (key == "at" || key == "every") {
            const auto n = ParseNumber<std::uint64_t>(value);
            // Zero is refused for both at and every.
            if (!n || *n == 0) return bad(std::string(key) + " is a positive count");
            (key == "at" ? rule.AtExchange : rule.EveryNth) = *n;
        } else {
            return bad("unknown setting " + std::string(setting));
        }
    }
    return true;
}

// Example: "3:turnaround=2000,parity=even" gives port 3, a 2 ms turnaround and a parity bit; "3"
// alone sets only the port.
bool ParsePaced(std::string_view text, PacedLine& line, std::string& error) {
    const auto colon = text.find(':');
    const auto port = ParseNumber<unsigned>(text.substr(0, colon));
    const auto bad = [&](const std::string& why) {
        error = "--paced " + std::string(text) + ": " + why;
        return false;
    };
    if (!port || *port == 0 || *port > 255) return bad("a port number 1-255");
    line.ComPort = *port;
    if (colon == std::string_view::npos) return true;
    for (const std::string_view setting : Split(text.substr(colon + 1), ',')) {
        const auto equals = setting.find('=');
        const std::string_view key = setting.substr(0, equals);
        const std::string_view value =
            equals == std::string_view::npos ? "" : setting.substr(equals + 1);
        if (key == "turnaround") {
            const auto us = ParseNumber<unsigned>(value);
            if (!us || *us > 10'000'000) return bad("turnaround is 0-10000000 microseconds");
            line.Turnaround = std::chrono::microseconds(*us);
        } else if (key == "parity") {
            if (value != "none" && value != "even" && value != "odd")
                return bad("parity is none, even or odd");
            // Even and odd are not told apart: only whether a parity bit is present is kept.
            line.ParityBit = value != "none";
        } else {
            return bad("unknown setting " + std::string(setting));
        }
    }
    return true;
}

// The text before the first colon names the input and optionally the module; the rest is read as a
// signal for --signal and as a skew for any other option.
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
    setting.Option = option;
    setting.Target = *target;
    if (option == "--signal")
        setting.Signal = ParseSignal(text.substr(colon + 1), why);
    else
        setting.Skew = ParseSkew(text.substr(colon + 1), why);
    // The refusal message comes from whichever of the target, signal or skew parsers failed,
    // through why.
    if (!setting.Signal && !setting.Skew) return bad(why);
    return true;
}

// A target without a module applies to every spec; one with a module applies only to specs
// declared at that address.
bool ApplyInputSettings(const std::vector<InputSetting>& settings, std::vector<ModuleSpec>& modules,
                        std::string& error) {
    for (const InputSetting& setting : settings) {
        bool applied = false;
        for (ModuleSpec& spec : modules) {
            if (setting.Target.Module && *setting.Target.Module != spec.Address) continue;
            const unsigned input = setting.Target.Input;
            // Shorter signal and skew lists are padded with defaults up to the target: input 3 on
            // a spec with one signal adds defaults for inputs 1, 2 and 3, then 3 is overwritten.
            for (unsigned i = static_cast<unsigned>(spec.Analog.size()); i <= input; ++i)
                spec.Analog.push_back(DefaultAnalogSignal(spec.Model, i));
            for (unsigned i = static_cast<unsigned>(spec.Skew.size()); i <= input; ++i)
                spec.Skew.push_back(DefaultInputSkew(i));
            if (setting.Signal) spec.Analog[input] = *setting.Signal;
            if (setting.Skew) spec.Skew[input] = *setting.Skew;
            applied = true;
        }
        if (!applied) {
            error = setting.Option + ": no --module at address " +
                    std::to_string(unsigned{*setting.Target.Module});
            return false;
        }
    }
    return true;
}

}  // namespace zksim

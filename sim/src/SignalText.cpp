/*
 * Parses and prints the text forms of analog signals, input skews and input targets. ParseSignal
 * reads the shape name up to the first colon, then hands the rest to ForEachSetting, whose
 * callback checks and stores each setting. ParseSkew uses the same walk but accepts only gain and
 * offset. SignalText and SkewText print numbers with RealText, whose shortest round-trip form
 * parses back to the same doubles. Errors come back through the caller's string, and each message
 * quotes the text it came from.
 */
#include "SignalText.h"

#include <charconv>
#include <system_error>

#include "protocol/NumberSyntax.h"

namespace zksim {

namespace {

struct ShapeName {
    std::string_view Name;
    SignalShape Shape;
};
// Both ParseSignal and SignalText use this table, which keeps the accepted and printed shape names
// the same.
constexpr ShapeName kShapeNames[] = {
    {"const", SignalShape::Constant},
    {"ramp", SignalShape::Ramp},
    {"sine", SignalShape::Sine},
    {"square", SignalShape::Square},
};

std::optional<double> ParseReal(std::string_view text) {
    return zk::ParseDecimalNumber(text, zk::kPlainDecimal);
}

std::optional<unsigned> ParseWhole(std::string_view text) {
    return zk::ParseWholeNumber<unsigned>(text, zk::kDecimalDigits);
}

// Shortest text that reads back to the same double.
std::string RealText(double value) {
    char text[32];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    // Should to_chars fail, "0" is returned instead.
    return ec == std::errc() ? std::string(text, end) : std::string("0");
}

// Calls `take(key, value)` for each KEY=VALUE of a comma-separated list; a
// bare value first comes with the key "". False, with `error` naming `what`,
// on an empty setting, a later one without '=', or the first that `take`
// refuses (it says why).
template <typename Take>
bool ForEachSetting(std::string_view list, const std::string& what, std::string& error, Take take) {
    // first is true only for the first setting, the only one that may omit its key. Example:
    // "4.5,amp=2" gives ("", "4.5") then ("amp", "2"), while "amp=2,4.5" fails on "4.5".
    for (bool first = true;; first = false) {
        const auto comma = list.find(',');
        const std::string_view setting = list.substr(0, comma);
        const auto equals = setting.find('=');
        // An empty setting, as from an empty list or from a doubled or trailing comma, is refused;
        // so "sine:" fails.
        if (setting.empty() || (equals == std::string_view::npos && !first)) {
            error = what + ": expected KEY=VALUE, not \"" + std::string(setting) + "\"";
            return false;
        }
        const std::string_view key =
            equals == std::string_view::npos ? std::string_view() : setting.substr(0, equals);
        const std::string_view value =
            equals == std::string_view::npos ? setting : setting.substr(equals + 1);
        if (!take(key, value)) return false;
        // The last setting has no comma behind it.
        if (comma == std::string_view::npos) return true;
        list.remove_prefix(comma + 1);
    }
}

}  // namespace

std::optional<AnalogSignal> ParseSignal(std::string_view text, std::string& error) {
    const auto colon = text.find(':');
    const std::string_view name = text.substr(0, colon);
    AnalogSignal signal;
    bool known = false;
    // The match is exact and case-sensitive. The name is the text before the first colon, or all
    // of the text when there is no colon.
    for (const ShapeName& entry : kShapeNames)
        if (entry.Name == name) {
            signal.Shape = entry.Shape;
            known = true;
        }
    if (!known) {
        error = "signal \"" + std::string(text) + "\": the shape is const, ramp, sine or square";
        return std::nullopt;
    }
    const std::string what = "signal \"" + std::string(text) + "\"";
    const auto take = [&](std::string_view key, std::string_view value) {
        const auto number = ParseReal(value);
        const auto bad = [&](const std::string& why) {
            error = what + ": " + why;
            return false;
        };
        if (!number) return bad("\"" + std::string(value) + "\" is no number");
        // A bare first value and offset both set Level, so "const:4.5" equals "const:offset=4.5".
        // A key given twice keeps its last value.
        if (key.empty() || key == "offset") {
            signal.Level = *number;
        } else if (key == "amp") {
            signal.Amplitude = *number;
        } else if (key == "period") {
            // Written as !(x > 0), so NaN fails as well as 0 and negatives.
            if (!(*number > 0)) return bad("the period is above 0 s");
            signal.PeriodSeconds = *number;
        } else if (key == "noise") {
            if (*number < 0) return bad("the noise is 0 or more");
            signal.Noise = *number;
        } else {
            return bad("unknown setting \"" + std::string(key) + "\" (offset, amp, period, noise)");
        }
        return true;
    };
    // Without a colon, the shape alone is taken with default settings.
    const bool parsed = colon == std::string_view::npos ||
                        ForEachSetting(text.substr(colon + 1), what, error, take);
    if (!parsed) return std::nullopt;
    return signal;
}

std::string SignalText(const AnalogSignal& signal) {
    std::string text;
    for (const ShapeName& entry : kShapeNames)
        if (entry.Shape == signal.Shape) text = entry.Name;
    // Level is always printed, amp and period only for shapes that vary, and noise only when it is
    // nonzero. Example: a constant 4.5 without noise prints "const:4.5".
    text += ":" + RealText(signal.Level);
    if (signal.Shape != SignalShape::Constant)
        text += ",amp=" + RealText(signal.Amplitude) + ",period=" + RealText(signal.PeriodSeconds);
    if (signal.Noise != 0) text += ",noise=" + RealText(signal.Noise);
    return text;
}

std::optional<InputSkew> ParseSkew(std::string_view text, std::string& error) {
    InputSkew skew;
    const std::string what = "skew \"" + std::string(text) + "\"";
    const bool parsed =
        ForEachSetting(text, what, error, [&](std::string_view key, std::string_view value) {
            const auto number = ParseReal(value);
            const auto bad = [&](const std::string& why) {
                error = what + ": " + why;
                return false;
            };
            // The key is checked before the number, so an unknown key is named as the error. A
            // bare first value arrives with key "" and is refused here.
            if (key != "gain" && key != "offset") return bad("expected gain=G,offset=C");
            if (!number) return bad("\"" + std::string(value) + "\" is no number");
            if (key == "gain" && !(*number > 0)) return bad("the gain is above 0");
            (key == "gain" ? skew.Gain : skew.Offset) = *number;
            return true;
        });
    if (!parsed) return std::nullopt;
    return skew;
}

std::string SkewText(const InputSkew& skew) {
    return "gain=" + RealText(skew.Gain) + ",offset=" + RealText(skew.Offset);
}

std::optional<InputTarget> ParseInputTarget(std::string_view text, std::string& error) {
    const auto at = text.find('@');
    // Without '@', the whole text is the input number.
    const auto input = ParseWhole(text.substr(0, at));
    const auto module =
        at == std::string_view::npos ? std::optional<unsigned>() : ParseWhole(text.substr(at + 1));
    // The input must be below kSimulatedAnalogInputs. After '@', an empty, non-numeric or
    // above-255 address is refused. Example: "3@17" is input 3 of module 17, and "3" is input 3 of
    // every module.
    if (!input || *input >= kSimulatedAnalogInputs ||
        (at != std::string_view::npos && (!module || *module > 255))) {
        error = "input \"" + std::string(text) + "\": N (0-11) or N@ADDR (ADDR 0-255)";
        return std::nullopt;
    }
    InputTarget target{*input, std::nullopt};
    if (module) target.Module = static_cast<std::uint8_t>(*module);
    return target;
}

}  // namespace zksim

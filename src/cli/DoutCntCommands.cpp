/*
 * Implements dout set, which writes a 32-bit mask to the digital outputs, and cnt, which starts,
 * stops, clears or presets the module's two counters. Each command parses its arguments before
 * connecting, so a usage error never opens the connection. It then makes one service call and
 * turns a failure into an exit code through FailService. Finally it reports what was done in JSON
 * or text.
 */
#include <optional>

#include "cli/Commands.h"
#include "cli/Session.h"
#include "core/NumberText.h"
#include "service/ModuleIo.h"

namespace zk::cli {
namespace {

// Accepts a counter as a bare digit or as its name; anything else, including lower-case "cnt0",
// gives nullopt.
std::optional<unsigned> CounterOf(const std::string& text) {
    if (text == "0" || text == "CNT0") return 0u;
    if (text == "1" || text == "CNT1") return 1u;
    return std::nullopt;
}

// What `cnt` is to do: to which counters (bit 0 CNT0, bit 1 CNT1), and the preset.
struct CounterAction {
    // Bit mask of the counters to act on; with no counter argument both bits stay set.
    std::uint8_t Counters = 0x03;
    std::uint32_t Preset = 0;
};

// preset needs exactly a counter and a value; start, stop and clear take an optional counter. For
// example, "preset 1 <value>" gives Counters 0x02 and the value parsed by ParsePresetArgument.
int ReadCounterAction(Session& session, CounterAction& action) {
    const std::vector<std::string>& v = session.Options.Values;
    if (session.Options.Action == "preset") {
        if (v.size() != 2 || !CounterOf(v[0]))
            return session.Fail(kExitUsage, "cnt preset čeká čítač (0 nebo 1) a hodnotu");
        const auto value = ParsePresetArgument(v[1]);
        if (!value)
            return session.Fail(kExitUsage,
                                "hodnota čítače musí být celé číslo od -2147483648 do 4294967295");
        action.Preset = *value;
    } else if (!v.empty() && (v.size() != 1 || !CounterOf(v[0]))) {
        return session.Fail(kExitUsage, "čítač musí být 0 nebo 1 (bez něj oba)");
    }
    // Every path reaching this line with values has already accepted v[0], so CounterOf gives a
    // number: "1" gives 1u << 1 = 0x02.
    if (!v.empty()) action.Counters = static_cast<std::uint8_t>(1u << *CounterOf(v[0]));
    return kExitOk;
}

}  // namespace

int DoutSetCommand(Session& session) {
    const auto mask = ParseMask(session.Options.Values[0]);
    if (!mask)
        return session.Fail(kExitUsage, "maska musí být 32bitové číslo (desítkově nebo 0x...)");
    if (const int code = session.Connect(); code != kExitOk) return code;
    if (const int code =
            session.FailService(WriteDigitalOutputs(session.Link(), *mask), "zápis výstupů");
        code != kExitOk)
        return code;
    if (session.Output.Form() == Format::AsJson) {
        session.PrintJson({{"dout", MaskText(*mask)}});
    } else {
        session.Output.Text() << "DOUT " << MaskText(*mask) << "\n";
        session.PrintRetries();
    }
    return kExitOk;
}

int CounterCommand(Session& session) {
    const std::string& action = session.Options.Action;
    CounterAction asked;
    if (const int code = ReadCounterAction(session, asked); code != kExitOk) return code;
    if (const int code = session.Connect(); code != kExitOk) return code;
    ServiceResult result;
    if (action == "start" || action == "stop") {
        result = SetCountersRunning(session.Link(), asked.Counters, action == "start");
    } else if (action == "clear") {
        result = ClearCounters(session.Link(), asked.Counters);
    } else {
        // Preset acts on one counter: mask 0x01 selects counter 0, and any other mask selects
        // counter 1.
        result = PresetCounter(session.Link(), asked.Counters == 1 ? 0 : 1, asked.Preset);
    }
    if (const int code = session.FailService(result, "čítače"); code != kExitOk) return code;
    // 0x03 names both counters, 0x01 names CNT0, and the remaining case names CNT1.
    const std::string which = asked.Counters == 3   ? "CNT0 CNT1"
                              : asked.Counters == 1 ? "CNT0"
                                                    : "CNT1";
    const bool preset = action == "preset";
    if (session.Output.Form() == Format::AsJson) {
        Json json = {{"action", action}, {"counters", which}};
        if (preset) json["value"] = asked.Preset;
        session.PrintJson(json);
    } else {
        session.Output.Text() << action << " " << which
                              << (preset ? " = " + std::to_string(asked.Preset) : "") << "\n";
        session.PrintRetries();
    }
    return kExitOk;
}

}  // namespace zk::cli

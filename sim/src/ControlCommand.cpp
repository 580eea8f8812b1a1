/*
 * Carries out one line of the control protocol: splits it into words, dispatches on the first,
 * parses the input target, signal or skew, and applies them through SharedBus. Each reply ends in
 * an "ok" or "error: REASON" line, except that a blank line gets an empty reply.
 */
#include "ControlCommand.h"

#include <vector>

#include "SignalText.h"

namespace zksim {

namespace {

// Splits on spaces, tabs and carriage returns, so CRLF lines work: "  show  3\r" gives "show" and
// "3".
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    for (;;) {
        const auto start = line.find_first_not_of(" \t\r");
        if (start == std::string_view::npos) return words;
        line.remove_prefix(start);
        const auto end = line.find_first_of(" \t\r");
        words.push_back(line.substr(0, end));
        if (end == std::string_view::npos) return words;
        line.remove_prefix(end);
    }
}

std::string Error(const std::string& reason) { return "error: " + reason + "\n"; }

// Only for a target that names a module.
std::string NoSuchModule(const InputTarget& target) {
    return Error("no module at address " + std::to_string(unsigned{*target.Module}));
}

std::string Show(const std::vector<std::string_view>& words, SharedBus& bus) {
    std::optional<InputTarget> target;
    // With no argument every input of every module is listed; with one, only the target's.
    if (words.size() > 2) return Error("show [N|N@ADDR]");
    std::string error;
    if (words.size() == 2 && !(target = ParseInputTarget(words[1], error))) return Error(error);
    const auto settings = bus.AnalogSettings(target ? target->Module : std::nullopt,
                                             target ? std::optional(target->Input) : std::nullopt);
    // Nothing found means the named module is absent or, with no target, that the bus has no
    // module.
    if (settings.empty()) return target ? NoSuchModule(*target) : Error("no module");
    std::string reply;
    for (const SharedBus::AnalogSetting& s : settings)
        reply += std::to_string(s.Input) + "@" + std::to_string(unsigned{s.Module}) + " " +
                 SignalText(s.Signal) + " skew " + SkewText(s.Skew) + "\n";
    return reply + "ok\n";
}

}  // namespace

std::string ControlHelpText() {
    return "signal N[@ADDR] SIGNAL put a signal on AIN N (of the module at ADDR; else of every\n"
           "                       module): SIGNAL const|ramp|sine|square[:offset=X,amp=X,\n"
           "                       period=S,noise=X], a bare number first is the offset\n"
           "skew N[@ADDR] SKEW     the input's own error: SKEW gain=G,offset=C (C in counts)\n"
           "show [N[@ADDR]]        each input's signal and skew\n"
           "help                   this text\n";
}

std::string RunControlCommand(std::string_view line, SharedBus& bus) {
    const std::vector<std::string_view> words = Words(line);
    if (words.empty()) return {};
    const std::string_view command = words[0];
    if (command == "help") return words.size() == 1 ? ControlHelpText() + "ok\n" : Error("help");
    if (command == "show") return Show(words, bus);
    if (command != "signal" && command != "skew")
        return Error("unknown command \"" + std::string(command) + "\" (signal, skew, show, help)");
    // Exactly three words, so the SIGNAL or SKEW text can hold no spaces: "signal 3 const: 4" is
    // refused.
    if (words.size() != 3)
        return Error(std::string(command) + " N[@ADDR] " +
                     (command == "signal" ? "SIGNAL" : "SKEW"));
    std::string error;
    const auto target = ParseInputTarget(words[1], error);
    if (!target) return Error(error);
    bool set = false;
    if (command == "signal") {
        const auto signal = ParseSignal(words[2], error);
        if (!signal) return Error(error);
        set = bus.SetAnalogSignal(target->Module, target->Input, *signal);
    } else {
        const auto skew = ParseSkew(words[2], error);
        if (!skew) return Error(error);
        set = bus.SetInputSkew(target->Module, target->Input, *skew);
    }
    // The bus returns false when no module matches the target.
    return set ? "ok\n" : NoSuchModule(*target);
}

}  // namespace zksim

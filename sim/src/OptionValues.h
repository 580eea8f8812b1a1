#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "SignalText.h"
#include "zksim/Simulator.h"

namespace zksim {

// The values of zkmodsim's options, each read from its text; false with a
// message that names the option and the text when it is refused.

// --module ADDR:MODEL[:VERSION[:BAUDCODE]]
bool ParseModule(std::string_view text, ModuleSpec& spec, std::string& error);
// --fault KIND:prob=P,at=K,every=N
bool ParseFault(std::string_view text, FaultRule& rule, std::string& error);
// --paced N[:turnaround=US,parity=none|even|odd]
bool ParsePaced(std::string_view text, PacedLine& line, std::string& error);
// --delay-ms N[-M]
bool ParseDelay(std::string_view text, unsigned& ms, unsigned& upToMs, std::string& error);

// --signal and --skew, applied once every --module is known.
struct InputSetting {
    std::string Option;
    InputTarget Target;
    std::optional<AnalogSignal> Signal;
    std::optional<InputSkew> Skew;
};

bool ParseInputSetting(const std::string& option, std::string_view text, InputSetting& setting,
                       std::string& error);
// Each setting to its input of every module it names; inputs before it get
// their defaults.
bool ApplyInputSettings(const std::vector<InputSetting>& settings, std::vector<ModuleSpec>& modules,
                        std::string& error);

}  // namespace zksim

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zksim/Simulator.h"

namespace zksim {

// The text form of a signal, as the command line and the control socket take
// it: SHAPE[:SETTINGS], SHAPE one of const, ramp, sine, square, SETTINGS
// comma-separated: offset=X (the level; a bare number first is the offset
// too), amp=X, period=S (seconds, above 0), noise=X (0 or more). Unnamed
// settings are 0, the period 10 s. "const:4.5", "sine:amp=5,period=10,noise=0.01".
std::optional<AnalogSignal> ParseSignal(std::string_view text, std::string& error);
// The form ParseSignal reads back to the same signal; only the settings
// that matter to the shape, and noise only when there is some.
std::string SignalText(const AnalogSignal& signal);

// An input's skew: gain=G (above 0, default 1), offset=C (counts, default 0).
std::optional<InputSkew> ParseSkew(std::string_view text, std::string& error);
std::string SkewText(const InputSkew& skew);

// Which analog input: N (0-11) of every module, or N@ADDR of the module at
// address ADDR (0-255).
struct InputTarget {
    unsigned Input = 0;
    std::optional<std::uint8_t> Module;
};
std::optional<InputTarget> ParseInputTarget(std::string_view text, std::string& error);

}  // namespace zksim

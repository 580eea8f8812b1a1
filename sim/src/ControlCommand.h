#pragma once

#include <string>
#include <string_view>

#include "SharedBus.h"

namespace zksim {

// The control socket's name in the runtime folder.
inline constexpr const char* kControlSocketName = "control.sock";

// Carries out one line of the control socket's protocol on the bus (see
// ControlHelpText) and gives the reply: lines each ending in '\n', the last
// one "ok" or "error: REASON". A blank line gets no reply.
std::string RunControlCommand(std::string_view line, SharedBus& bus);

// The commands, one a line.
std::string ControlHelpText();

}  // namespace zksim

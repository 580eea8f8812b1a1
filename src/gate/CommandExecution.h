#pragma once

#include <cstdint>

#include "gate/CommandHandler.h"

namespace zk {
class ModuleLink;
}

namespace zk::gate {

// Carries out a checked command on its module and reads back what the module
// can report. `outputs` holds the outputs as the gateway knows them (a module
// never reports its outputs, and one write sets all 32): the outputs not
// commanded are written as they are there, and it takes the new states when
// the write succeeds. A counter's value counts as read back when it is the
// one written, or when the counter runs and has counted on from it by less
// than kCountedOnLimit.
inline constexpr std::uint32_t kCountedOnLimit = 65536;

CommandReply ExecuteCommand(ModuleLink& link, const Command& command, std::uint32_t& outputs);

}  // namespace zk::gate

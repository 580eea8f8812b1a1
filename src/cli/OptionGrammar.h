#pragma once

#include <iosfwd>
#include <optional>

#include "cli/Options.h"

namespace zk::cli {

struct ParsedArguments {
    std::optional<zk::cli::Command> Command;  // none: help shown, or the arguments refused
    int ExitCode = 0;                         // when there is no command
};

// zkctl's options and sub-commands (CLI11, its help in Czech): fills
// `options`; help goes to `out`, a refusal as one line to `err`.
ParsedArguments ParseArguments(int argc, const char* const* argv, Options& options,
                               std::ostream& out, std::ostream& err);

}  // namespace zk::cli

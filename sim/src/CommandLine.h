#pragma once

#include <string>
#include <vector>

#include "zksim/Simulator.h"

namespace zksim {

struct CommandLine {
    SimulatorOptions Options;
    bool Help = false;
};

// The zkmodsim options (see UsageText). False with a message on a bad option.
bool ParseCommandLine(const std::vector<std::string>& arguments, CommandLine& result,
                      std::string& error);
std::string UsageText();

}  // namespace zksim

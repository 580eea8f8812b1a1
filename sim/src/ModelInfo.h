#pragma once

#include <string>

#include "zksim/Simulator.h"

namespace zksim {

// "ZK-4410" etc.: the first seven characters of the module's type text.
std::string ModelName(Model model);

// True when analog input `input` (0-11) of the model measures current.
bool IsCurrentInput(Model model, unsigned input);

// Speed in Bd of a BaudCode 0-8; 0 for any other code.
unsigned BaudOfCode(unsigned baudCode);

}  // namespace zksim

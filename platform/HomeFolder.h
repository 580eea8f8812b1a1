#pragma once

#include <string>

namespace zkplatform {

// The user's home folder: $HOME, else the one the user database names; empty
// when neither says.
std::string HomeFolder();

}  // namespace zkplatform

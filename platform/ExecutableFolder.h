#pragma once

#include <string>

namespace zkplatform {

// Folder of the running executable, without a trailing slash; empty when it
// cannot be told.
std::string ExecutableFolder();

}  // namespace zkplatform

#pragma once

#include <string>

namespace zk {

// The Czech text of an errno value a technician meets with files and folders
// ("soubor nebo složka neexistuje", "přístup odepřen"), lower case, to follow
// a colon. zkplatform::kNotRegularFile (-1) is "není obyčejný soubor". Any
// other value gives its number and the system's own text.
std::string SystemErrorText(int error);

}  // namespace zk

#pragma once

#include <ostream>
#include <string>

namespace zksim {

// `zkmodsim ctl WORDS...`: sends the words as one command line to the
// control socket of the simulator serving this user's runtime folder and
// writes the reply's lines to `out`, or the error to `err`. 0 when the
// simulator answered "ok"; 1 for an error, also when no simulator serves the
// folder or the folder or socket is not safe.
int RunControlClient(const std::string& line, std::ostream& out, std::ostream& err);

}  // namespace zksim

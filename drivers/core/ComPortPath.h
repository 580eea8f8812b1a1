#pragma once

#include <cstdint>
#include <string>

namespace zkdrv {

inline constexpr unsigned kMaxComPort = 255;

// Finds the device of COM port `port` (1..255), in this order:
//   1. the device named by the environment variable ZK_COM<port>;
//   2. the link com<port> in the runtime folder, when it exists; a link in an
//      unsafe folder, or one owned by another user, is refused;
//   3. /dev/ttyS<port-1>.
// Returns kOk and the path, or a library code.
std::uint32_t ResolveComPort(unsigned port, std::string& path);

}  // namespace zkdrv

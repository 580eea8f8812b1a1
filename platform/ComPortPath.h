#pragma once

#include <string>

namespace zkplatform {

inline constexpr unsigned kMaxComPort = 255;

enum class ComPortLookup {
    Found,
    BadPort,              // not 1..kMaxComPort
    RuntimeFolderUnsafe,  // the link is there, but in an unsafe runtime folder
    EndpointUnsafe,       // the link is there, but someone else's or writable by others
};

// Finds the device of COM port `port` (1..255), in this order:
//   1. the device named by the environment variable ZK_COM<port>;
//   2. the link com<port> in the runtime folder, when it exists; a link in an
//      unsafe folder, or one owned by another user, is refused;
//   3. /dev/ttyS<port-1>.
// `path` is set when Found.
ComPortLookup FindComPort(unsigned port, std::string& path);

}  // namespace zkplatform

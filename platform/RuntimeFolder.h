#pragma once

#include <string>

namespace zkplatform {

// The folder where the simulator publishes its endpoints and the libraries
// look for them: $XDG_RUNTIME_DIR/zk when that variable is set, else
// /tmp/zk-<uid>.
std::string RuntimeFolderPath();

// Creates the folder (mode 0700) when missing. Returns false, with a reason,
// when it cannot be made or is not safe: not a directory, owned by another
// user, or writable by group or others.
bool EnsureRuntimeFolder(std::string& reason);

// True when the folder exists and is safe (as above); never creates it.
bool RuntimeFolderSafe(std::string& reason);

// True when `path` (a socket or link target's container in the runtime
// folder) is owned by us and not writable by group or others (lstat).
bool EndpointSafe(const std::string& path);

// Endpoint names inside the runtime folder.
std::string ComLinkName(unsigned port);                 // "com<n>", a link to a pty
std::string IsaCardEndpointName(unsigned baseAddress);  // "zk9040-<HHH>.sock", e.g. zk9040-300.sock
std::string PciCardEndpointName();                      // "zk9030.sock"
std::string UsbConverterEndpointName();                 // "zk9020.sock"
std::string EuartEndpointName(unsigned controller);     // "zk9050u-<c>.sock", c = 0..3

}  // namespace zkplatform

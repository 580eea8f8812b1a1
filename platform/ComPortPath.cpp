/*
 * Resolves a COM port number to a device path: first an environment override, then a link in the
 * runtime folder that must pass the folder and endpoint checks, then the numbered serial device.
 */
#include "platform/ComPortPath.h"

#include <sys/stat.h>

#include <cstdlib>

#include "platform/RuntimeFolder.h"

namespace zkplatform {

ComPortLookup FindComPort(unsigned port, std::string& path) {
    if (port == 0 || port > kMaxComPort) return ComPortLookup::BadPort;

    const std::string variable = "ZK_COM" + std::to_string(port);
    if (const char* device = std::getenv(variable.c_str());
        device != nullptr && device[0] != '\0') {
        path = device;
        return ComPortLookup::Found;
    }

    const std::string link = RuntimeFolderPath() + "/" + ComLinkName(port);
    struct stat st {};
    // lstat also sees a dangling link, so such a link is checked and refused or returned rather
    // than skipped in favour of /dev/ttyS.
    if (lstat(link.c_str(), &st) == 0) {
        std::string reason;
        if (!RuntimeFolderSafe(reason)) return ComPortLookup::RuntimeFolderUnsafe;
        if (!EndpointSafe(link)) return ComPortLookup::EndpointUnsafe;
        path = link;
        return ComPortLookup::Found;
    }

    // Port 1 gives /dev/ttyS0 and port 255 gives /dev/ttyS254.
    path = "/dev/ttyS" + std::to_string(port - 1);
    return ComPortLookup::Found;
}

}  // namespace zkplatform

#include "ComPortPath.h"

#include <sys/stat.h>

#include <cstdlib>

#include "LibraryCodes.h"
#include "platform/RuntimeFolder.h"

namespace zkdrv {

std::uint32_t ResolveComPort(unsigned port, std::string& path) {
    if (port == 0 || port > kMaxComPort) return kInvalidParameter;

    const std::string variable = "ZK_COM" + std::to_string(port);
    if (const char* device = std::getenv(variable.c_str());
        device != nullptr && device[0] != '\0') {
        path = device;
        return kOk;
    }

    const std::string link = zkplatform::RuntimeFolderPath() + "/" + zkplatform::ComLinkName(port);
    struct stat st {};
    if (lstat(link.c_str(), &st) == 0) {
        std::string reason;
        if (!zkplatform::RuntimeFolderSafe(reason)) return kRuntimeFolderUnsafe;
        if (!zkplatform::EndpointSafe(link)) return kEndpointUnsafe;
        path = link;
        return kOk;
    }

    path = "/dev/ttyS" + std::to_string(port - 1);
    return kOk;
}

}  // namespace zkdrv

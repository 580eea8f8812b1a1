/*
 * Finds the running program's folder by reading the /proc/self/exe link and cutting its target at
 * the last slash.
 */
#include "platform/ExecutableFolder.h"

#include <unistd.h>

#include <array>

namespace zkplatform {

std::string ExecutableFolder() {
    std::array<char, 4096> path{};
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (length <= 0) return {};
    const std::string exe(path.data(), static_cast<std::size_t>(length));
    const auto slash = exe.rfind('/');
    if (slash == std::string::npos) return {};
    // A program in the root folder gives "/" rather than an empty string.
    return slash == 0 ? std::string("/") : exe.substr(0, slash);
}

}  // namespace zkplatform

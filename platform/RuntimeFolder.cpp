/*
 * Names the per-user runtime folder and the endpoint files in it, creates the folder, and checks
 * that it and its endpoints belong to the current user and cannot be written by group or others.
 * EnsureRuntimeFolder creates the folder and then checks it, while RuntimeFolderSafe only checks
 * it. Both use the same lstat-based check, so a link standing in for the folder fails as not a
 * directory.
 */
#include "platform/RuntimeFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zkplatform {

std::string RuntimeFolderPath() {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg != nullptr && xdg[0] != '\0') return std::string(xdg) + "/zk";
    // Without XDG_RUNTIME_DIR, the uid in the name keeps users apart in the shared /tmp; for
    // example, uid 1000 gives /tmp/zk-1000.
    return "/tmp/zk-" + std::to_string(getuid());
}

namespace {

bool CheckFolder(const std::string& path, std::string& reason) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) {
        reason = path + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        reason = path + ": not a directory";
        return false;
    }
    if (st.st_uid != getuid()) {
        reason = path + ": owned by another user";
        return false;
    }
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        reason = path + ": writable by others";
        return false;
    }
    return true;
}

}  // namespace

bool EnsureRuntimeFolder(std::string& reason) {
    const std::string path = RuntimeFolderPath();
    // EEXIST is not an error here: whatever already has the name is judged by CheckFolder instead.
    // The 0700 mode applies only to a newly made folder and is narrowed further by the umask.
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        reason = path + ": " + std::strerror(errno);
        return false;
    }
    return CheckFolder(path, reason);
}

bool RuntimeFolderSafe(std::string& reason) { return CheckFolder(RuntimeFolderPath(), reason); }

bool EndpointSafe(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return false;
    if (st.st_uid != getuid()) return false;
    if (S_ISLNK(st.st_mode)) return true;  // a link's own mode bits mean nothing
    return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::string ComLinkName(unsigned port) { return "com" + std::to_string(port); }

std::string IsaCardEndpointName(unsigned baseAddress) {
    char text[32];
    // Only the low 12 bits are printed, as three upper-case hex digits, so 0x300 gives
    // zk9040-300.sock and 0x1300 gives the same name.
    std::snprintf(text, sizeof text, "zk9040-%03X.sock", baseAddress & 0xFFFu);
    return text;
}

std::string PciCardEndpointName() { return "zk9030.sock"; }

std::string UsbConverterEndpointName() { return "zk9020.sock"; }

std::string EuartEndpointName(unsigned controller) {
    return "zk9050u-" + std::to_string(controller) + ".sock";
}

}  // namespace zkplatform

/*
 * Chooses where the settings file is read and written. ChooseSettingsLocation tests the
 * executable's folder by actually creating a file there, and otherwise falls back to the XDG
 * configuration folder. CurrentSettingsPlaces gathers this process's folders, and MakeFoldersOf
 * creates the folders a write path needs.
 */
#include "core/SettingsLocation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/ExecutableFolder.h"
#include "platform/HomeFolder.h"

namespace zk {
namespace {

constexpr const char* kFileName = "zksetup.ini";
constexpr const char* kConfigSubfolder = "/zksetup/";

// Whether a file can be created there: permissions alone do not tell (a
// read-only file system, root).
bool FolderWritable(const std::string& folder) {
    // mkostemp replaces the six X's with unique characters and creates the file, which is removed
    // at once.
    std::string probe = folder + "/.zksetup-probe.XXXXXX";
    const int fd = mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0) return false;
    close(fd);
    unlink(probe.c_str());
    return true;
}

bool Exists(const std::string& path) {
    struct stat st {};
    // Uses lstat, so a dangling symbolic link also counts as existing.
    return lstat(path.c_str(), &st) == 0;
}

bool Absolute(const std::string& path) { return !path.empty() && path.front() == '/'; }

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

}  // namespace

SettingsLocation ChooseSettingsLocation(const SettingsPlaces& places) {
    // With an empty executable folder this is "/zksetup.ini".
    const std::string besideExecutable = places.ExecutableFolder + "/" + kFileName;
    if (!places.ExecutableFolder.empty() && FolderWritable(places.ExecutableFolder))
        return {besideExecutable, besideExecutable};
    std::string configHome = places.ConfigHome;
    if (!Absolute(configHome))
        configHome = Absolute(places.Home) ? places.Home + "/.config" : std::string();
    // No home at all: the executable's folder, where the save then fails.
    if (configHome.empty()) return {besideExecutable, besideExecutable};
    const std::string inConfig = configHome + kConfigSubfolder + kFileName;
    // Example: with XDG_CONFIG_HOME unset and HOME=/home/u, the write path is
    // /home/u/.config/zksetup/zksetup.ini, and it is read from there once it exists.
    return {Exists(inConfig) ? inConfig : besideExecutable, inConfig};
}

SettingsPlaces CurrentSettingsPlaces() {
    return {zkplatform::ExecutableFolder(), Environment("XDG_CONFIG_HOME"),
            zkplatform::HomeFolder()};
}

bool MakeFoldersOf(const std::string& path, std::string& reason) {
    // Starts after the first character so the root is skipped. Each prefix ending at a slash is
    // created but the last component is not, so for /a/b/f it makes /a and /a/b; an existing
    // folder (EEXIST) is not an error.
    for (auto slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            reason = "folder " + folder + " cannot be made (" + std::strerror(errno) + ")";
            return false;
        }
    }
    return true;
}

}  // namespace zk

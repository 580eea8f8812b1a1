#pragma once

#include <string>

namespace zk {

// Where the settings file lives. Next to the executable when that folder is
// writable (a copy unpacked anywhere keeps its settings with it); otherwise,
// as for an installed copy, in the user's configuration folder,
// `$XDG_CONFIG_HOME/zksetup/zksetup.ini` (`~/.config` when the variable is
// unset or not an absolute path). There the file is read when it exists, else
// the one next to the executable.
struct SettingsPlaces {
    std::string ExecutableFolder;
    std::string ConfigHome;  // $XDG_CONFIG_HOME
    std::string Home;        // $HOME, else the user's home folder
};

struct SettingsLocation {
    std::string ReadPath;
    std::string WritePath;
};

// Looks at the file system: whether a file can be created in the
// executable's folder, whether the configuration folder holds the file.
SettingsLocation ChooseSettingsLocation(const SettingsPlaces& places);

// This process's places.
SettingsPlaces CurrentSettingsPlaces();

// Creates the missing folders of `path` (mode 0700). False with a reason.
bool MakeFoldersOf(const std::string& path, std::string& reason);

}  // namespace zk

#pragma once

#include <filesystem>
#include <string>

#include "ScopedEnv.h"
#include "TempFolder.h"

namespace zktest {

// Whether <runtime folder>/zk is made up front (mode 0700) or left to the
// code under test.
enum class ZkSubfolder { Absent, Created };

// Points XDG_RUNTIME_DIR at a fresh folder for the scope, so the simulator's
// endpoints and the libraries' look-ups live in <folder>/zk. The variable is
// restored before the folder is removed.
class RuntimeFolderScope {
public:
    explicit RuntimeFolderScope(ZkSubfolder zk = ZkSubfolder::Absent) {
        if (zk == ZkSubfolder::Created) {
            std::filesystem::create_directory(ZkFolder());
            std::filesystem::permissions(ZkFolder(), std::filesystem::perms::owner_all);
        }
    }

    const std::string& Path() const { return folder_.Path(); }
    std::string ZkFolder() const { return folder_.Path() + "/zk"; }

private:
    TempFolder folder_;
    ScopedEnv env_{"XDG_RUNTIME_DIR", folder_.Path()};
};

}  // namespace zktest

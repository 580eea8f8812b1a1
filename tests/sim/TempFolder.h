#pragma once

#include <string>

namespace zksimtest {

// A fresh folder (mkdtemp) removed with its contents at destruction.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// Points XDG_RUNTIME_DIR at a fresh folder for the test's lifetime, so the
// simulator's endpoints live in <folder>/zk.
class RuntimeFolderScope {
public:
    RuntimeFolderScope();
    ~RuntimeFolderScope();
    std::string ZkFolder() const { return folder_.Path() + "/zk"; }

private:
    TempFolder folder_;
    std::string previous_;
    bool hadPrevious_ = false;
};

}  // namespace zksimtest

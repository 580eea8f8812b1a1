#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace zkfuzz {

// A folder of the fuzz target's own for the files it reads and writes,
// removed when the process exits. In memory (/dev/shm) where there is one:
// the settings file is synced on every save.
class FuzzFolder {
public:
    explicit FuzzFolder(const std::string& name) {
        const std::filesystem::path shm = "/dev/shm";
        const auto parent =
            std::filesystem::is_directory(shm) ? shm : std::filesystem::temp_directory_path();
        path_ = (parent / (name + "-XXXXXX")).string();
        if (mkdtemp(path_.data()) == nullptr) std::abort();
    }
    ~FuzzFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    FuzzFolder(const FuzzFolder&) = delete;
    FuzzFolder& operator=(const FuzzFolder&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

}  // namespace zkfuzz

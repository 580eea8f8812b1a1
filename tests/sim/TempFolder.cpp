/*
 * Creates a uniquely named folder under the system temporary directory and removes it with all its
 * contents on destruction. RuntimeFolderScope owns one such folder and points XDG_RUNTIME_DIR at
 * it, then restores the earlier value or unsets the variable when it goes out of scope.
 */
#include "TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace zksimtest {

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zksimtest-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so the string's buffer must be writable, and
    // afterwards it holds the created path.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(path_, ignored);
}

RuntimeFolderScope::RuntimeFolderScope() {
    if (const char* previous = std::getenv("XDG_RUNTIME_DIR")) {
        previous_ = previous;
        hadPrevious_ = true;
    }
    setenv("XDG_RUNTIME_DIR", folder_.Path().c_str(), 1);
}

RuntimeFolderScope::~RuntimeFolderScope() {
    if (hadPrevious_)
        setenv("XDG_RUNTIME_DIR", previous_.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace zksimtest

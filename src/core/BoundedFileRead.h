#pragma once

#include <cstddef>
#include <string>

namespace zk {

struct BoundedFileRead {
    std::string Text;
    std::string Error;      // why the file could not be read, in the user's words
    bool TooLarge = false;  // it holds more than the bound; Text is cut short
};

// Reads a regular file of at most maxSize bytes. A folder, a device or a pipe
// is refused without blocking on it.
BoundedFileRead ReadBoundedFile(const std::string& path, std::size_t maxSize);

}  // namespace zk

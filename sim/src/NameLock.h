#pragma once

#include <memory>
#include <string>

namespace zksim {

// Claims a name in the runtime folder for one simulator: an exclusive lock on
// the file `<name>.lock`, held while the object lives and released by the
// system should the process die. The lock file is removed on release.
class NameLock {
public:
    // Null with a reason when another simulator holds the name.
    static std::unique_ptr<NameLock> Take(const std::string& name, std::string& reason);
    ~NameLock();
    NameLock(const NameLock&) = delete;
    NameLock& operator=(const NameLock&) = delete;

private:
    NameLock(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

    int fd_;
    std::string path_;
};

}  // namespace zksim

#include "NameLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zksim {

namespace {

constexpr int kAttempts = 8;

}  // namespace

std::unique_ptr<NameLock> NameLock::Take(const std::string& name, std::string& reason) {
    const std::string path = name + ".lock";
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            reason = path + ": " + std::strerror(errno);
            return nullptr;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            reason = errno == EWOULDBLOCK ? name + ": another simulator serves it"
                                          : path + ": " + std::strerror(errno);
            close(fd);
            return nullptr;
        }
        // A holder that was just releasing the name removed the file we
        // locked: take the name again with the file that is there now.
        struct stat locked {};
        struct stat current {};
        if (fstat(fd, &locked) == 0 && stat(path.c_str(), &current) == 0 &&
            locked.st_dev == current.st_dev && locked.st_ino == current.st_ino)
            return std::unique_ptr<NameLock>(new NameLock(fd, path));
        close(fd);
    }
    reason = path + ": keeps changing";
    return nullptr;
}

NameLock::~NameLock() {
    // Removed while still held, so nobody locks a file that is gone.
    unlink(path_.c_str());
    close(fd_);
}

}  // namespace zksim

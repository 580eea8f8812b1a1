/*
 * Takes an advisory flock on the serial device behind a bus's COM number and holds it by keeping
 * the descriptor open until Release. Acquire first drops any lock already held, so a failed
 * attempt leaves nothing locked, and `detail` grows as the steps get further.
 */
#include "gate/SerialLineLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/ComPortPath.h"
#include "protocol/InterfaceKind.h"

namespace zk::gate {

SerialLineLock::Result SerialLineLock::Acquire(const TData& bus, std::string& detail) {
    Release();
    // Buses not on a COM interface report Held without any descriptor, so Locked() stays false for
    // them.
    if (bus.InterfaceType != ikCom && bus.InterfaceType != ikModbusCom) return Result::Held;
    std::string path;
    const std::string port = "COM" + std::to_string(bus.ComPort);
    if (zkplatform::FindComPort(bus.ComPort, path) != zkplatform::ComPortLookup::Found) {
        detail = port;
        return Result::NoDevice;
    }
    char device[PATH_MAX];
    // Follows links to the device itself, and that resolved name is what `detail` reports.
    if (realpath(path.c_str(), device) == nullptr) {
        detail = port + " (" + path + "): " + std::strerror(errno);
        return Result::NoDevice;
    }
    detail = port + " (" + device + ")";
    const int fd = open(device, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        detail += ": " + std::string(std::strerror(errno));
        return Result::NoDevice;
    }
    // The non-blocking lock makes a lock held elsewhere return Taken at once instead of waiting.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return Result::Taken;
    }
    fd_ = fd;
    return Result::Held;
}

void SerialLineLock::Release() {
    if (fd_ < 0) return;
    close(fd_);
    fd_ = -1;
}

}  // namespace zk::gate

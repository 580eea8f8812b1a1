#pragma once

#include <string>

#include "core/TData.h"

namespace zk::gate {

// Keeps a second gateway off a serial line this one polls: an exclusive
// lock on the COM port's device (the one the driver library opens, followed
// to the device itself) for as long as the object lives. Interfaces without
// a COM port need none.
class SerialLineLock {
public:
    enum class Result {
        Held,      // locked, or nothing to lock
        Taken,     // another gateway holds it
        NoDevice,  // the device cannot be opened (yet)
    };

    SerialLineLock() = default;
    ~SerialLineLock() { Release(); }
    SerialLineLock(const SerialLineLock&) = delete;
    SerialLineLock& operator=(const SerialLineLock&) = delete;

    // Locks the line of `bus` (interface and COM port); `detail` names the
    // device and, when it cannot be locked, why.
    Result Acquire(const TData& bus, std::string& detail);
    void Release();
    bool Locked() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace zk::gate

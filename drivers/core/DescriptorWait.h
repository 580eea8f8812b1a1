#pragma once

#include <chrono>

namespace zkdrv {

using Clock = std::chrono::steady_clock;

enum class WaitResult { Ready, TimedOut, Failed };

// Waits until `fd` has input or the deadline passes. Ready also when the
// descriptor has an error or hang-up to report: the next read collects it.
WaitResult WaitReadable(int fd, Clock::time_point deadline);

// Waits until `fd` can take output (or has an error to report) or the
// deadline passes.
WaitResult WaitWritable(int fd, Clock::time_point deadline);

}  // namespace zkdrv

/*
 * Waits with poll until a descriptor can be read or written, or an absolute steady-clock deadline
 * passes. Both public calls share one loop that recomputes the time left on each round.
 */
#include "DescriptorWait.h"

#include <poll.h>

#include <cerrno>

namespace zkdrv {
namespace {

// Rounded up, so that a wait never ends just before the deadline and spins.
int MillisecondsLeft(Clock::time_point deadline) {
    const auto left = deadline - Clock::now();
    // Once the deadline has passed, poll gets 0 and only checks the descriptor once.
    if (left <= Clock::duration::zero()) return 0;
    // For example, 1.2 ms left becomes a 2 ms wait.
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

WaitResult Wait(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd entry{fd, events, 0};
        const int ready = poll(&entry, 1, MillisecondsLeft(deadline));
        if (ready < 0) {
            // A signal restarts the wait, and the time left is recomputed.
            if (errno == EINTR) continue;
            return WaitResult::Failed;
        }
        if (ready == 0) {
            // poll can report nothing shortly before the steady clock reaches the deadline, so
            // only a passed deadline counts as a time-out.
            if (Clock::now() >= deadline) return WaitResult::TimedOut;
            continue;
        }
        // POLLNVAL means the descriptor is not open. POLLERR and POLLHUP fall through to Ready.
        if ((entry.revents & POLLNVAL) != 0) return WaitResult::Failed;
        return WaitResult::Ready;
    }
}

}  // namespace

WaitResult WaitReadable(int fd, Clock::time_point deadline) { return Wait(fd, POLLIN, deadline); }

WaitResult WaitWritable(int fd, Clock::time_point deadline) { return Wait(fd, POLLOUT, deadline); }

}  // namespace zkdrv

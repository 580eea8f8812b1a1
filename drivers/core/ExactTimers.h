#pragma once

#include <sys/prctl.h>

namespace zkdrv {

// For its scope, the thread's timed waits end on time: the timer slack, 50 us
// unless the thread's owner chose otherwise, is half a character at
// 115200 Bd. The owner's slack is restored.
class ExactTimers {
public:
    ExactTimers() : slack_(prctl(PR_GET_TIMERSLACK)) { prctl(PR_SET_TIMERSLACK, 1UL); }
    ~ExactTimers() {
        if (slack_ > 0) prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(slack_));
    }
    ExactTimers(const ExactTimers&) = delete;
    ExactTimers& operator=(const ExactTimers&) = delete;

private:
    int slack_;
};

}  // namespace zkdrv

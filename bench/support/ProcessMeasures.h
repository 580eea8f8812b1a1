#pragma once

// What a benchmark measures of its own process.

#include <ctime>

namespace zkbench {

// Seconds on a CPU-time clock: CLOCK_PROCESS_CPUTIME_ID (every thread of this
// process), CLOCK_THREAD_CPUTIME_ID (the calling thread), or another thread's
// (pthread_getcpuclockid).
double CpuSeconds(clockid_t clock = CLOCK_PROCESS_CPUTIME_ID);

// Resident memory of this process in kB; 0 when /proc cannot tell.
long ResidentKb();

}  // namespace zkbench

/*
 * Reads a CPU-time clock as seconds, and this process's resident memory from /proc/self/status.
 */
#include "ProcessMeasures.h"

#include <fstream>
#include <string>

namespace zkbench {

double CpuSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

long ResidentKb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

}  // namespace zkbench

#pragma once

#include <atomic>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>

#include "comm/TraceRing.h"

namespace zk {

// Writes the records of a ring to a trace file as they come, on a thread of
// its own, from the ring's oldest record on. Records overwritten before they
// were written are counted as lost.
class TraceFileWriter {
public:
    TraceFileWriter() = default;
    ~TraceFileWriter() { Stop(); }
    TraceFileWriter(const TraceFileWriter&) = delete;
    TraceFileWriter& operator=(const TraceFileWriter&) = delete;

    // False, with the reason, when the file cannot be opened. Records are
    // appended: an existing file is never replaced.
    bool Start(TraceRing& ring, const std::string& path, std::string& reason);
    // Writes what is left and closes the file. False when a write failed.
    bool Stop();

    std::uint64_t Written() const { return written_.load(); }
    std::uint64_t Lost() const { return lost_.load(); }

private:
    void Run();
    bool Drain();

    TraceRing* ring_ = nullptr;
    std::ofstream file_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::uint64_t next_ = 0;
    std::atomic<std::uint64_t> written_{0};
    std::atomic<std::uint64_t> lost_{0};
    bool failed_ = false;
};

}  // namespace zk

/*
 * Copies records from a trace ring to a file on a thread of its own, polling every 50 ms from the
 * ring's oldest record onward. Start opens the file for appending and launches the thread. Stop
 * joins the thread, then drains one last time on the calling thread. next_ and file_ are touched
 * by only one thread at a time: the worker until the join, the caller after it.
 */
#include "trace/TraceFileWriter.h"

#include <chrono>

#include "trace/TraceFormat.h"

namespace zk {

bool TraceFileWriter::Start(TraceRing& ring, const std::string& path, std::string& reason) {
    file_.open(path, std::ios::binary | std::ios::app);
    if (!file_) {
        reason = "do souboru " + path + " nelze zapisovat";
        return false;
    }
    ring_ = &ring;
    // Starting at the oldest record means records traced before the writer started are written
    // too.
    next_ = ring.Oldest();
    stop_ = false;
    thread_ = std::thread([this] { Run(); });
    return true;
}

bool TraceFileWriter::Stop() {
    // If the writer never started or has already stopped, it only reports, so calling Stop twice
    // (and again in the destructor) does nothing more.
    if (!thread_.joinable()) return !failed_;
    stop_ = true;
    thread_.join();
    // This last drain catches records claimed after the worker's final pass.
    Drain();
    file_.close();
    return !failed_ && !file_.fail();
}

void TraceFileWriter::Run() {
    while (!stop_.load()) {
        Drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

bool TraceFileWriter::Drain() {
    std::string batch;
    TraceRecord record;
    // Reads only up to what was claimed at this moment, so one pass ends even while tracing goes
    // on.
    const std::uint64_t end = ring_->Claimed();
    while (next_ < end) {
        const TraceRing::ReadResult result = ring_->Read(next_, record);
        // A claimed record not yet finished stops the pass, and it is retried on the next one, so
        // records stay in order.
        if (result == TraceRing::ReadResult::NotYet) break;
        if (result == TraceRing::ReadResult::Overwritten) {
            ++lost_;
        } else {
            AppendJsonLine(record, batch);
            ++written_;
        }
        ++next_;
        // The batch is written out past 64 KiB, which keeps memory bounded when many records are
        // waiting.
        if (batch.size() > (1u << 16)) {
            file_.write(batch.data(), static_cast<std::streamsize>(batch.size()));
            batch.clear();
        }
    }
    file_.write(batch.data(), static_cast<std::streamsize>(batch.size()));
    file_.flush();
    // failed_ is never cleared, so once a write fails, every later Drain and Stop reports failure.
    if (!file_) failed_ = true;
    return !failed_;
}

}  // namespace zk

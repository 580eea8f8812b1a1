#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "trend/TrendCsv.h"
#include "trend/TrendSampler.h"

namespace zk {

struct LogOptions {
    std::string Path;  // the file, or with rotation the stem of each file's name
    CsvStyle Style;
    std::uint64_t RotateBytes = 0;  // 0: no rotation by size
    bool RotateHourly = false;      // a new file at each full hour (UTC)
    bool Replace = false;           // without rotation: an existing file is replaced
};

// Writes the samples into CSV files on a thread of its own, so that no file
// ever delays sampling: Accept only queues the row. The queued rows are
// written and each file flushed to disk every second. With rotation every
// file gets its own unique name, "<stem>-<UTC time>[-n]<extension>", and
// its own header; without it the file is the one named, and an existing one
// is never replaced unless asked.
//
// A failed write (a full disk, a file size limit) stops the log: the file
// is closed, Failure() says why, and later rows are not queued. The rows
// stay wherever else the sampler sends them.
class CsvTrendLog : public SampleSink {
public:
    CsvTrendLog(LogOptions options, LogHeader header);
    ~CsvTrendLog() override;  // Stop()
    CsvTrendLog(const CsvTrendLog&) = delete;
    CsvTrendLog& operator=(const CsvTrendLog&) = delete;

    // Opens the first file and starts writing; false with the reason.
    bool Start(std::string& error);
    // Writes every row accepted so far, flushes and closes the file.
    void Stop();

    void Accept(const SampleRow& row) override;

    // Why logging stopped by itself; empty while it writes.
    std::optional<std::string> Failure() const;
    bool Writing() const;
    std::uint64_t RowsWritten() const { return rowsWritten_.load(); }
    std::vector<std::string> Files() const;
    std::string CurrentFile() const;

private:
    void Loop();
    bool WriteRows(std::vector<SampleRow>& rows);
    bool Open(std::int64_t utcNs, std::string& error);
    bool Flush();
    bool Sync();
    void CloseFile();
    void Fail(const std::string& what, int error);

    const LogOptions options_;
    const LogHeader header_;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<SampleRow> queue_;
    bool stop_ = false;
    bool accepting_ = false;
    std::optional<std::string> failure_;
    std::vector<std::string> files_;

    // The writing thread's own.
    int fd_ = -1;
    std::string path_;
    std::string buffer_;
    std::uint64_t fileBytes_ = 0;
    std::uint64_t fileRows_ = 0;
    std::int64_t fileHour_ = 0;
    std::optional<std::int64_t> startNs_;
    std::atomic<std::uint64_t> rowsWritten_{0};
    // Where each row in the buffer ends, so that a write cut short leaves
    // whole rows only.
    std::vector<std::size_t> rowEnds_;
    std::uint64_t fileFlushed_ = 0;  // bytes of the file on disk
};

}  // namespace zk

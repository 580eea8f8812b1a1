/*
 * Accept appends rows to queue_ under mutex_; the thread launched by Start swaps the queue out,
 * formats each row into buffer_, writes it once 1 MiB has gathered, and flushes and syncs about
 * once a second. Rotation by size or by UTC hour syncs and closes the file and opens a uniquely
 * named one with its own header. Only queue_, stop_, accepting_, failure_ and files_ are shared;
 * the file state is the writer thread's once it runs. A failed write goes through Fail, which
 * closes the file, records why and stops accepting.
 */
#include "trend/CsvTrendLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "core/PrintableText.h"
#include "core/SystemErrorText.h"

namespace zk {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::seconds kFlushInterval{1};
constexpr std::size_t kWakeAtRows = 4096;
// 1 << 20 = 1,048,576 bytes; a buffer this large is written out without waiting for the flush
// interval.
constexpr std::size_t kWriteAtBytes = 1 << 20;
constexpr std::int64_t kHourNs = 3600LL * 1'000'000'000;

// Only whole seconds go into the stamp, so files opened within the same second share it and Open
// tells them apart with a -n suffix.
std::string NameTime(std::int64_t utcNs) {
    const std::time_t seconds = static_cast<std::time_t>(utcNs / 1'000'000'000);
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &tm);
    return text;
}

}  // namespace

CsvTrendLog::CsvTrendLog(LogOptions options, LogHeader header)
    : options_(std::move(options)), header_(std::move(header)) {}

CsvTrendLog::~CsvTrendLog() { Stop(); }

// The file opens before accepting_ is set and the thread starts, so earlier rows are dropped and
// Loop finds fd_ ready.
bool CsvTrendLog::Start(std::string& error) {
    // A file size limit must end a write with an error, not the program.
    std::signal(SIGXFSZ, SIG_IGN);
    const std::int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    if (!Open(now, error)) return false;
    {
        std::lock_guard lock(mutex_);
        accepting_ = true;
        stop_ = false;
    }
    thread_ = std::thread([this] { Loop(); });
    return true;
}

// Loop drains the queue, flushes and syncs before returning; a repeated call, as from the
// destructor, finds nothing to join or close.
void CsvTrendLog::Stop() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    CloseFile();
}

void CsvTrendLog::Accept(const SampleRow& row) {
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        if (!accepting_) return;
        queue_.push_back(row);
        // Equality, not >=, so only the row that reaches the mark notifies; the timed wait covers
        // later ones.
        wake = queue_.size() == kWakeAtRows;
    }
    if (wake) wake_.notify_all();
}

std::optional<std::string> CsvTrendLog::Failure() const {
    std::lock_guard lock(mutex_);
    return failure_;
}

bool CsvTrendLog::Writing() const {
    std::lock_guard lock(mutex_);
    return accepting_;
}

std::vector<std::string> CsvTrendLog::Files() const {
    std::lock_guard lock(mutex_);
    return files_;
}

std::string CsvTrendLog::CurrentFile() const {
    std::lock_guard lock(mutex_);
    return files_.empty() ? std::string() : files_.back();
}

void CsvTrendLog::Loop() {
    Clock::time_point flushDue = Clock::now() + kFlushInterval;
    std::vector<SampleRow> rows;
    for (;;) {
        bool stopping = false;
        {
            std::unique_lock lock(mutex_);
            wake_.wait_until(lock, flushDue,
                             [this] { return stop_ || queue_.size() >= kWakeAtRows; });
            // Swapping empties queue_ (rows is cleared each round) and lets writing run without
            // the lock, so Accept is not held up.
            rows.swap(queue_);
            stopping = stop_;
            // Cleared under the same lock as the final swap, so no row is queued after the last
            // drain.
            if (stopping) accepting_ = false;
        }
        if (!WriteRows(rows)) return;
        rows.clear();
        if (stopping || Clock::now() >= flushDue) {
            if (!Flush() || !Sync()) return;
            flushDue = Clock::now() + kFlushInterval;
        }
        if (stopping) return;
    }
}

bool CsvTrendLog::WriteRows(std::vector<SampleRow>& rows) {
    for (const SampleRow& row : rows) {
        // Set by the first row ever written and kept across rotations, so the ms column counts
        // from the log's start.
        if (!startNs_) startNs_ = row.MonotonicNs;
        const std::string text = CsvRowText(row, *startNs_, header_.Channels, options_.Style);
        // Example: RotateBytes 1000, fileBytes_ 950 (header included) and a 60-byte row give 1010
        // > 1000, so this row starts a new file.
        const bool bySize =
            options_.RotateBytes != 0 && fileBytes_ + text.size() > options_.RotateBytes;
        // A file without rows takes its hour from its first row, not from when it was opened.
        if (fileRows_ == 0) fileHour_ = row.UtcNs / kHourNs;
        const bool byHour = options_.RotateHourly && row.UtcNs / kHourNs != fileHour_;
        // A file always takes at least one row, so a row over the limit cannot rotate endlessly.
        if (fileRows_ != 0 && (bySize || byHour)) {
            if (!Flush() || !Sync()) return false;
            CloseFile();
            if (std::string error; !Open(row.UtcNs, error)) {
                std::lock_guard lock(mutex_);
                failure_ = error;
                accepting_ = false;
                return false;
            }
        }
        buffer_ += text;
        rowEnds_.push_back(buffer_.size());
        fileBytes_ += text.size();
        ++fileRows_;
        if (buffer_.size() >= kWriteAtBytes && !Flush()) return false;
    }
    return true;
}

bool CsvTrendLog::Open(std::int64_t utcNs, std::string& error) {
    const bool rotating = options_.RotateBytes != 0 || options_.RotateHourly;
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_EXCL;
    std::string path = options_.Path;
    int fd = -1;
    if (!rotating) {
        if (options_.Replace) flags = (flags & ~O_EXCL) | O_TRUNC;
        fd = ::open(path.c_str(), flags, 0644);
    } else {
        const std::filesystem::path base(options_.Path);
        const std::string stem = (base.parent_path() / base.stem()).string();
        const std::string extension =
            base.extension().empty() ? std::string(".csv") : base.extension().string();
        const std::string time = NameTime(utcNs);
        for (unsigned n = 1; n < 1000; ++n) {
            // Example: Path "log/run.txt" gives "log/run-<stamp>.txt", then
            // "log/run-<stamp>-2.txt" up to -999; without an extension ".csv" is used.
            path = stem + "-" + time + (n > 1 ? "-" + std::to_string(n) : "") + extension;
            fd = ::open(path.c_str(), flags, 0644);
            if (fd >= 0 || errno != EEXIST) break;
        }
    }
    if (fd < 0) {
        const int reason = errno;
        error = "Soubor " + PrintableText(path) + " nelze vytvořit: " +
                (reason == EEXIST ? std::string("už existuje") : SystemErrorText(reason));
        return false;
    }
    fd_ = fd;
    path_ = path;
    fileFlushed_ = 0;
    fileBytes_ = 0;
    fileRows_ = 0;
    fileHour_ = utcNs / kHourNs;
    {
        std::lock_guard lock(mutex_);
        files_.push_back(path);
    }
    // The header opens the buffer; rowEnds_ is cleared so it counts as no row, and fileBytes_
    // includes it for size rotation.
    buffer_ = CsvHeaderText(header_, options_.Style);
    rowEnds_.clear();
    fileBytes_ = buffer_.size();
    // The header is on disk before the first row.
    if (!Flush()) {
        error = *Failure();
        return false;
    }
    return true;
}

bool CsvTrendLog::Flush() {
    std::size_t done = 0;
    while (done < buffer_.size()) {
        const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : ENOSPC;
            // A row cut short is taken back; the rows before it stay.
            const auto whole = std::upper_bound(rowEnds_.begin(), rowEnds_.end(), done);
            const std::size_t kept = whole == rowEnds_.begin() ? 0 : *(whole - 1);
            rowsWritten_ += static_cast<std::uint64_t>(whole - rowEnds_.begin());
            if (kept < done && !rowEnds_.empty())
                (void)::ftruncate(fd_, static_cast<off_t>(fileFlushed_ + kept));
            Fail("Zápis do souboru ", error);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    fileFlushed_ += buffer_.size();
    buffer_.clear();
    rowsWritten_ += rowEnds_.size();
    rowEnds_.clear();
    return true;
}

bool CsvTrendLog::Sync() {
    // EINVAL, reported for files that cannot be synced, is not a failure; with the file already
    // closed by Fail this returns true.
    if (fd_ >= 0 && ::fdatasync(fd_) != 0 && errno != EINVAL) {
        Fail("Zápis do souboru ", errno);
        return false;
    }
    return true;
}

void CsvTrendLog::CloseFile() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
}

// Clearing the queue and accepting_ discards queued and later rows; RowsWritten counts only rows
// that reached the file.
void CsvTrendLog::Fail(const std::string& what, int error) {
    CloseFile();
    buffer_.clear();
    rowEnds_.clear();
    std::lock_guard lock(mutex_);
    failure_ = what + PrintableText(path_) + " selhal: " + SystemErrorText(error) +
               ". Záznam do souboru je zastaven.";
    accepting_ = false;
    queue_.clear();
}

}  // namespace zk

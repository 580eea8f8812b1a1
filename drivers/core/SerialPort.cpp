/*
 * Wraps a raw, non-blocking tty. Open resolves the COM port, checks that it is a terminal and
 * applies a default LineConfig through Configure. Every read, write, flush and drain updates
 * lastTraffic_, which the channels use to time the silences between frames. Reads and writes wait
 * with poll-based helpers until the caller's deadline. InputWithin probes with ppoll for a byte
 * within a sub-millisecond window.
 */
#include "SerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>
#include <utility>

#include "ComPortPath.h"
#include "ExactTimers.h"
#include "LibraryCodes.h"
#include "platform/TermiosSpeed.h"
#include "protocol/WireFormat.h"

namespace zkdrv {
namespace {

// Device majors of the Unix 98 pseudo-terminal slaves (/dev/pts/N).
constexpr unsigned kFirstPtySlaveMajor = 136;
constexpr unsigned kLastPtySlaveMajor = 143;

// Any rate that TermiosSpeedOf does not know yields false, and Configure turns that into
// kInvalidParameter before touching the line.
bool SpeedOf(std::uint32_t baud, speed_t& speed) {
    const auto constant = zkplatform::TermiosSpeedOf(baud);
    if (!constant) return false;
    speed = *constant;
    return true;
}

// A pseudo-terminal has no parity: the kernel drops PARENB, and the C library
// reports that as a failed tcsetattr although everything else was applied.
bool OnlyParityRefusedByPty(int fd, const termios& wanted) {
    // Only character devices with a major in 136..143 qualify; on any other device, tcsetattr's
    // failure stands.
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || major(st.st_rdev) < kFirstPtySlaveMajor ||
        major(st.st_rdev) > kLastPtySlaveMajor)
        return false;
    termios applied{};
    if (tcgetattr(fd, &applied) != 0) return false;
    // Parity bits are left out of the comparison because the pty dropped them; speed, character
    // size, stop bits, CREAD and CLOCAL must all match what was asked.
    constexpr tcflag_t kKept = CSIZE | CSTOPB | CREAD | CLOCAL;
    return cfgetispeed(&applied) == cfgetispeed(&wanted) &&
           cfgetospeed(&applied) == cfgetospeed(&wanted) &&
           (applied.c_cflag & kKept) == (wanted.c_cflag & kKept);
}

}  // namespace

std::uint32_t SerialPort::Open(unsigned port, std::unique_ptr<SerialPort>& opened) {
    std::string path;
    if (const std::uint32_t code = ResolveComPort(port, path); code != kOk) return code;

    // O_NONBLOCK keeps read and write from blocking, so every wait goes through the deadline-bound
    // poll helpers. O_NOCTTY keeps the port from becoming the process's controlling terminal.
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return kPortOpenFailed;
    // A path that opens but is not a terminal is refused, and its descriptor is closed here
    // because no SerialPort owns it yet.
    if (isatty(fd) == 0) {
        close(fd);
        return kPortOpenFailed;
    }
    // From here the SerialPort owns fd, so a failing Configure on the next line closes it through
    // the destructor.
    std::unique_ptr<SerialPort> serial(new SerialPort(fd));
    if (const std::uint32_t code = serial->Configure(LineConfig{}); code != kOk) return code;
    opened = std::move(serial);
    return kOk;
}

SerialPort::~SerialPort() { close(fd_); }

std::uint32_t SerialPort::Configure(const LineConfig& config) {
    // All checks come before tcgetattr, so a rejected config leaves both the line and config_
    // unchanged.
    speed_t speed = B0;
    if (!SpeedOf(config.Baud, speed) || config.Parity > 2 || config.StopBits < 1 ||
        config.StopBits > 2)
        return kInvalidParameter;

    termios tio{};
    if (tcgetattr(fd_, &tio) != 0) return kPortSetupFailed;
    cfmakeraw(&tio);
    // CRTSCTS is cleared, so the line runs without hardware flow control.
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    if (config.Parity != 0) {
        tio.c_cflag |= PARENB;
        tio.c_iflag |= INPCK;  // a byte with a parity error reads as 0 and fails the CRC
    }
    // Parity 2 sets PARENB from the branch above and adds PARODD, giving odd parity; parity 1 has
    // PARENB alone, giving even parity.
    if (config.Parity == 2) tio.c_cflag |= PARODD;
    if (config.StopBits == 2) tio.c_cflag |= CSTOPB;
    // With VMIN and VTIME at 0, read returns at once with whatever is queued, which suits the
    // poll-then-read loops below.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (cfsetispeed(&tio, speed) != 0 || cfsetospeed(&tio, speed) != 0) return kPortSetupFailed;
    if (tcsetattr(fd_, TCSANOW, &tio) != 0 && !OnlyParityRefusedByPty(fd_, tio))
        return kPortSetupFailed;
    // Stored only after success, so CharacterTime always reflects settings that were applied.
    config_ = config;
    return kOk;
}

std::chrono::nanoseconds SerialPort::CharacterTime() const {
    return zkwire::CharacterTime(config_.Baud, config_.Parity != 0, config_.StopBits);
}

// If FIONREAD itself fails, the input is flushed anyway. lastTraffic_ moves only when something
// was dropped, because dropped bytes count as traffic.
void SerialPort::DiscardInput() {
    // tcflush also wakes the far end of a pseudo-terminal: only when needed.
    int pending = 0;
    if (ioctl(fd_, FIONREAD, &pending) != 0 || pending > 0) {
        tcflush(fd_, TCIFLUSH);
        lastTraffic_ = Clock::now();
    }
}

// Each pass empties the input, then waits for more until lastTraffic_ + quiet. For example, if the
// last traffic was 10 ms ago and quiet is about 4 ms, quietUntil is already past, so the wait
// returns at once.
void SerialPort::AwaitQuiet(std::chrono::nanoseconds quiet, Clock::time_point giveUp) {
    std::array<std::uint8_t, 64> scratch{};
    bool reported = false;  // poll reported input
    for (;;) {
        std::size_t dropped = 0;
        ssize_t n = 0;
        while ((n = read(fd_, scratch.data(), scratch.size())) > 0)
            dropped += static_cast<std::size_t>(n);
        if (dropped > 0)
            lastTraffic_ = Clock::now();
        else if (reported)
            return;  // input reported, yet none: the line hung up
        const auto quietUntil = std::min(lastTraffic_ + quiet, giveUp);
        if (WaitReadable(fd_, quietUntil) != WaitResult::Ready || Clock::now() >= giveUp) return;
        reported = true;
    }
}

void SerialPort::Drain() {
    tcdrain(fd_);
    // The max keeps lastTraffic_ from moving back when a read stamped a later time than tcdrain's
    // return.
    lastTraffic_ = std::max(lastTraffic_, Clock::now());
}

bool SerialPort::InputWithin(std::chrono::nanoseconds window) {
    // A character time, not a millisecond as poll would take it at least.
    const ExactTimers exact;
    const auto deadline = Clock::now() + window;
    // The loop recomputes the time left after each EINTR, so the total wait never exceeds window.
    // At 115200 Bd with 11-bit characters, 1.5 characters is about 143 µs, giving a timespec of
    // {0, 143229}.
    for (;;) {
        const auto left = std::max(deadline - Clock::now(), Clock::duration::zero());
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
        const timespec timeout{static_cast<time_t>(seconds.count()),
                               static_cast<long>((left - seconds).count())};
        pollfd entry{fd_, POLLIN, 0};
        const int ready = ppoll(&entry, 1, &timeout, nullptr);
        if (ready > 0) return true;
        if (ready == 0 || errno != EINTR) return false;
    }
}

std::uint32_t SerialPort::Write(std::span<const std::uint8_t> bytes, Clock::time_point deadline) {
    const auto start = Clock::now();
    std::size_t done = 0;
    const auto result = [&](std::uint32_t code) {
        // write returns once bytes are queued, not sent, so the end of traffic is estimated as
        // start plus one character time per accepted byte. For example, 10 bytes at 9600 Bd with
        // 11-bit characters come to about 11.5 ms. The estimate is applied on every exit,
        // including failures, and counts only bytes that were accepted.
        lastTraffic_ = std::max(lastTraffic_, start + std::int64_t(done) * CharacterTime());
        return code;
    };
    while (done < bytes.size()) {
        const ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return result(kSendFailed);
        // EAGAIN, or a write of 0, waits for writability. A time-out or failure of that wait ends
        // the write as kSendFailed, with the count of bytes already accepted.
        if (WaitWritable(fd_, deadline) != WaitResult::Ready) return result(kSendFailed);
    }
    return result(kOk);
}

std::size_t SerialPort::Read(std::span<std::uint8_t> buffer, std::size_t wanted,
                             Clock::time_point deadline, bool& failed) {
    failed = false;
    std::size_t got = 0;
    // The read asks for the rest of the buffer, not just the rest of wanted, so bytes already
    // queued behind the reply are taken too. A wanted of 0 returns 0 without waiting.
    while (got < wanted && got < buffer.size()) {
        const WaitResult wait = WaitReadable(fd_, deadline);
        // A time-out is not an error: the partial count is returned and failed stays false.
        if (wait == WaitResult::TimedOut) break;
        if (wait == WaitResult::Failed) {
            failed = true;
            break;
        }
        const ssize_t n = read(fd_, buffer.data() + got, buffer.size() - got);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
            lastTraffic_ = Clock::now();
            continue;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // poll reported input, yet there is none: the line hung up or failed.
        failed = true;
        break;
    }
    return got;
}

}  // namespace zkdrv

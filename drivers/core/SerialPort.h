#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "Channel.h"
#include "DescriptorWait.h"
#include "protocol/WireFormat.h"

namespace zkdrv {

// A tty in raw mode, 8 data bits, non-blocking, waited on with poll.
class SerialPort {
public:
    // Opens COM port `port` (see ResolveComPort) at 9600 Bd, even parity,
    // 1 stop bit until Configure.
    static std::uint32_t Open(unsigned port, std::unique_ptr<SerialPort>& opened);

    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Speed 600..115200 Bd (the standard rates), parity 0 none / 1 even /
    // 2 odd, 1 or 2 stop bits. Anything else: kInvalidParameter, and the line
    // keeps its settings.
    std::uint32_t Configure(const LineConfig& config);
    const LineConfig& Config() const { return config_; }

    // One character on the line: start bit, 8 data bits, parity, stop bits.
    std::chrono::nanoseconds CharacterTime() const;
    // The silence that ends a frame: 3.5 characters.
    std::chrono::nanoseconds FrameSilence() const { return zkwire::FrameSilence(CharacterTime()); }
    // The longest pause within one transmission: 1.5 characters.
    std::chrono::nanoseconds CharacterGap() const { return zkwire::CharacterGap(CharacterTime()); }

    void DiscardInput();
    // Reads and drops whatever arrives until the line has been quiet for
    // `quiet` since its last traffic, or until `giveUp`: a reply still under
    // way when its exchange gave up must not run into the next one. A line
    // that has been quiet long enough already (a time-out with nothing on
    // the line) costs no wait.
    void AwaitQuiet(std::chrono::nanoseconds quiet, Clock::time_point giveUp);
    // Waits until everything written has left the port.
    void Drain();
    // True when input arrives within `window` from now; it is left unread.
    bool InputWithin(std::chrono::nanoseconds window);

    // When the line last carried a character, as far as this port can tell:
    // the end of what it wrote (when Write began, plus a character time per
    // byte; Drain's return if later), or when it last read or dropped input
    // (a byte is seen when it is read, never before it came). Opening counts
    // as traffic: what the line carried before is not known.
    Clock::time_point LastTraffic() const { return lastTraffic_; }

    std::uint32_t Write(std::span<const std::uint8_t> bytes, Clock::time_point deadline);

    // Reads into `buffer` until at least `wanted` bytes have arrived or the
    // deadline passes; whatever else has already arrived is read as well, up
    // to the buffer's size. Returns the count; `failed` on a line error.
    std::size_t Read(std::span<std::uint8_t> buffer, std::size_t wanted, Clock::time_point deadline,
                     bool& failed);

private:
    explicit SerialPort(int fd) : fd_(fd), lastTraffic_(Clock::now()) {}
    int fd_;
    LineConfig config_{};
    Clock::time_point lastTraffic_;
};

}  // namespace zkdrv

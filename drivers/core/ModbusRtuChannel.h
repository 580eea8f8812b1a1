#pragma once

#include <memory>

#include "Channel.h"
#include "SerialPort.h"

namespace zkdrv {

// Modbus RTU with Trelbus-2 frames tunnelled in function 69:
//   request: slave, 69, count hi, count lo (0, 8), 8 frame bytes, CRC lo, hi;
//   reply:   slave, 69, count hi, count lo, frame bytes, CRC lo, hi;
//   exception reply: slave, 69 | 0x80, exception code, CRC lo, hi.
// Frames are kept 3.5 characters apart at every speed.
class ModbusRtuChannel final : public Channel {
public:
    explicit ModbusRtuChannel(std::unique_ptr<SerialPort> port);

    // Also takes the reply time-out (1..60000 ms).
    std::uint32_t Configure(const LineConfig& config) override;
    // `request` is the PDU of 12 bytes; `reply` receives the reply without
    // its CRC (slave, function, count hi, count lo, frame). A well-formed
    // reply that does not answer the request (another slave, or a tunnelled
    // frame of another module, command, parameter or configuration cell: a
    // late answer to an earlier request) is dropped, and the reply is awaited
    // until the time-out, which counts from the end of the request.
    std::uint32_t Exchange(std::span<const std::uint8_t> request, std::span<std::uint8_t> reply,
                           std::size_t& received) override;

private:
    void KeepSilence() const;
    std::uint32_t Receive(std::span<const std::uint8_t> request, Clock::time_point deadline,
                          std::span<std::uint8_t> reply, std::size_t& received);

    std::unique_ptr<SerialPort> port_;
    std::chrono::milliseconds replyTimeout_;
    // A line just opened, or whose last exchange did not end with a whole reply:
    // what is on it is not known.
    bool unsettled_ = true;
};

inline constexpr std::size_t kModbusRequestSize = 12;
// The largest count a reply may announce: what fits the 1024 receive slots
// after the four header slots, less the CRC.
inline constexpr std::size_t kModbusMaxCount = 1016;
inline constexpr std::uint32_t kMaxModbusReplyTimeoutMs = 60000;

// Opens COM port `port` for Modbus RTU.
std::uint32_t OpenModbusRtu(unsigned port, std::unique_ptr<Channel>& channel);

}  // namespace zkdrv

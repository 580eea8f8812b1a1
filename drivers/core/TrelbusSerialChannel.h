#pragma once

#include <memory>

#include "Channel.h"
#include "SerialPort.h"
#include "protocol/WireFormat.h"

namespace zkdrv {

// Trelbus-2 on a serial line: 10 bytes each way (8 frame bytes and their
// CRC-16/MODBUS, low byte first).
class TrelbusSerialChannel final : public Channel {
public:
    explicit TrelbusSerialChannel(std::unique_ptr<SerialPort> port) : port_(std::move(port)) {}

    std::uint32_t Configure(const LineConfig& config) override;
    // A well-formed frame that does not answer the request (another module,
    // command, parameter or configuration cell: a late answer to an earlier
    // request) is dropped, and the reply is awaited until the time-out. The
    // reply counts only when the line stays quiet for 1.5 characters after
    // it; anything sooner is kGarbledReply.
    std::uint32_t Exchange(std::span<const std::uint8_t> request, std::span<std::uint8_t> reply,
                           std::size_t& received) override;

private:
    std::uint32_t Receive(const zkwire::Frame& request, Clock::time_point deadline,
                          zkwire::Frame& answer);

    std::unique_ptr<SerialPort> port_;
    // A line just opened, or whose last exchange did not end with its reply:
    // what is on it is not known.
    bool unsettled_ = true;
};

// Opens COM port `port` for Trelbus-2.
std::uint32_t OpenTrelbusSerial(unsigned port, std::unique_ptr<Channel>& channel);

}  // namespace zkdrv

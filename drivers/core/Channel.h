#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace zkdrv {

// The values of SetConfig. `StopBits` is the fourth value, which the tool
// always sends as 2: the libraries take it as the number of stop bits.
struct LineConfig {
    std::uint32_t Baud = 9600;
    std::uint32_t Parity = 1;  // 0 none, 1 even, 2 odd
    std::uint32_t StopBits = 1;
    std::uint32_t ReplyTimeoutMs = 1000;  // Modbus only
};

// One open connection of a library: a transport and the protocol on it.
// Opening is done by the transport's factory, closing by the destructor.
class Channel {
public:
    virtual ~Channel() = default;

    // Applies (serial line) or records (cards, LAN converter) SetConfig's values.
    virtual std::uint32_t Configure(const LineConfig& config) = 0;

    // One request/reply exchange. Trelbus-2 channels take the 8 request frame
    // bytes and deliver the 8 reply frame bytes, checked against the request.
    // The Modbus channel takes the PDU and delivers the checked reply without
    // its CRC. `received` is set to the number of reply bytes on success.
    virtual std::uint32_t Exchange(std::span<const std::uint8_t> request,
                                   std::span<std::uint8_t> reply, std::size_t& received) = 0;
};

}  // namespace zkdrv

#pragma once

#include <sys/socket.h>

#include <chrono>
#include <cstdint>

#include "Channel.h"

namespace zkdrv {

// Trelbus-2 frames in datagrams (UDP to the LAN converter, local sockets to
// the virtual cards): a 16-bit sequence number, low byte first, then the 8
// frame bytes, both ways. Only a 10-byte datagram from the peer that carries
// the awaited sequence number is a reply; anything else (late replies of an
// earlier time-out, duplicates, strangers) is dropped while the wait goes on.
class DatagramChannel final : public Channel {
public:
    // Takes over `fd`, a datagram socket connected to `peer`.
    DatagramChannel(int fd, const sockaddr_storage& peer, socklen_t peerLength,
                    std::chrono::milliseconds timeout);
    ~DatagramChannel() override;
    DatagramChannel(const DatagramChannel&) = delete;
    DatagramChannel& operator=(const DatagramChannel&) = delete;

    // Records the values: the line behind the converter or card is not ours.
    std::uint32_t Configure(const LineConfig& config) override;
    std::uint32_t Exchange(std::span<const std::uint8_t> request, std::span<std::uint8_t> reply,
                           std::size_t& received) override;

private:
    bool FromPeer(const sockaddr_storage& from, socklen_t fromLength) const;

    int fd_;
    sockaddr_storage peer_;
    socklen_t peerLength_;
    std::chrono::milliseconds timeout_;
    std::uint16_t sequence_;
    LineConfig config_{};
};

}  // namespace zkdrv

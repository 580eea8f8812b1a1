#pragma once

// Talks to the simulator in its wire format without a driver library: what
// the simulator's own share of an exchange costs.

#include <termios.h>

#include <cstdint>
#include <string>

#include "protocol/WireFormat.h"

namespace zkbench {

class SimulatorRawClient {
public:
    ~SimulatorRawClient();
    SimulatorRawClient(SimulatorRawClient&& other) noexcept;
    SimulatorRawClient(const SimulatorRawClient&) = delete;
    SimulatorRawClient& operator=(const SimulatorRawClient&) = delete;

    // Datagrams to the simulator's UDP port on 127.0.0.1.
    static SimulatorRawClient Udp(std::uint16_t port);
    // Serial frames on the pseudo-terminal behind `link`, set up as `line`.
    static SimulatorRawClient Pty(const std::string& link, const termios& line);

    bool Ready() const { return fd_ >= 0; }
    // One request of `frame` and its reply.
    bool RoundTrip(const zkwire::Frame& frame);

private:
    SimulatorRawClient(int fd, bool datagram) : fd_(fd), datagram_(datagram) {}
    int fd_ = -1;
    bool datagram_ = false;
    std::uint16_t sequence_ = 0;
};

}  // namespace zkbench

/*
 * Opens one descriptor to the simulator: a connected loopback UDP socket, or the pty behind a
 * link. RoundTrip sends one encoded frame on it and reads kDatagramSize bytes back through
 * ReadExactly.
 */
#include "SimulatorRawClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>

#include "BarePingPong.h"

namespace zkbench {

SimulatorRawClient::~SimulatorRawClient() {
    if (fd_ >= 0) close(fd_);
}

SimulatorRawClient::SimulatorRawClient(SimulatorRawClient&& other) noexcept
    : fd_(other.fd_), datagram_(other.datagram_), sequence_(other.sequence_) {
    other.fd_ = -1;
}

SimulatorRawClient SimulatorRawClient::Udp(std::uint16_t port) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A failed socket leaves fd at -1, which Ready reports as not ready.
    if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return SimulatorRawClient(-1, true);
    }
    return SimulatorRawClient(fd, true);
}

SimulatorRawClient SimulatorRawClient::Pty(const std::string& link, const termios& line) {
    const int fd = open(link.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        termios settings = line;
        tcsetattr(fd, TCSANOW, &settings);  // a pty drops parity; the rest applies
    }
    return SimulatorRawClient(fd, false);
}

bool SimulatorRawClient::RoundTrip(const zkwire::Frame& frame) {
    std::array<std::uint8_t, zkwire::kDatagramSize> in{};
    if (datagram_) {
        // The sequence is pre-incremented: the first datagram carries 1, and the count wraps after
        // 65535 to 0.
        const auto out = zkwire::EncodeDatagram({++sequence_, frame});
        if (send(fd_, out.data(), out.size(), 0) != static_cast<ssize_t>(out.size())) return false;
    } else {
        const auto out = zkwire::EncodeSerialFrame(frame);
        if (write(fd_, out.data(), out.size()) != static_cast<ssize_t>(out.size())) return false;
    }
    return ReadExactly(fd_, in.data(), in.size());
}

}  // namespace zkbench

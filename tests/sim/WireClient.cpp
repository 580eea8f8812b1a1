/*
 * Test clients for the simulator's two transports. DatagramClient sends sequenced datagrams over
 * UDP or a Unix datagram socket, and SerialClient drives a pseudo-terminal in raw mode with
 * polled, non-blocking reads and writes. Each holds one descriptor, closes it in the destructor
 * and reports a failed open through Valid() instead of throwing. Exchange stamps each request with
 * a rising sequence and waits for the reply carrying it. The free functions build request bytes:
 * the serial framing, a Modbus wrapping with slave, function and CRC, and the eight frame bytes.
 */
#include "WireClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace zksimtest {

// A failed socket() leaves fd at -1, which skips connect and gives a client whose Valid() is
// false; a failed connect closes the socket and gives the same. Connecting fixes the peer, so
// SendBytes can use plain send.
DatagramClient DatagramClient::Udp(const std::string& host, bool ipv6, std::uint16_t port) {
    const int fd = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_storage address{};
    socklen_t length = 0;
    if (ipv6) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&address);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(port);
        inet_pton(AF_INET6, host.c_str(), &in6->sin6_addr);
        length = sizeof(sockaddr_in6);
    } else {
        auto* in4 = reinterpret_cast<sockaddr_in*>(&address);
        in4->sin_family = AF_INET;
        in4->sin_port = htons(port);
        inet_pton(AF_INET, host.c_str(), &in4->sin_addr);
        length = sizeof(sockaddr_in);
    }
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
        close(fd);
        return DatagramClient(-1);
    }
    return DatagramClient(fd);
}

// The client keeps `path` as its destination, because an unconnected socket must name the peer on
// every sendto.
DatagramClient DatagramClient::Unix(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un self{};
    self.sun_family = AF_UNIX;
    // Autobind: an abstract address the simulator can answer to.
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&self), sizeof(sa_family_t)) != 0) {
        close(fd);
        return DatagramClient(-1);
    }
    return DatagramClient(fd, path);
}

DatagramClient::~DatagramClient() {
    if (fd_ >= 0) close(fd_);
}

// The moved-from client gets fd -1, so only one destructor closes the descriptor.
DatagramClient::DatagramClient(DatagramClient&& other) noexcept
    : fd_(other.fd_), unixPath_(std::move(other.unixPath_)), sequence_(other.sequence_) {
    other.fd_ = -1;
}

void DatagramClient::SendBytes(const Bytes& bytes) {
    // An empty unixPath_ marks a connected UDP client.
    if (unixPath_.empty()) {
        [[maybe_unused]] auto sent = send(fd_, bytes.data(), bytes.size(), 0);
        return;
    }
    sockaddr_un peer{};
    peer.sun_family = AF_UNIX;
    // peer is zero-filled, so copying at most the size of sun_path minus one keeps a terminating
    // zero even when a long path is cut short.
    std::strncpy(peer.sun_path, unixPath_.c_str(), sizeof peer.sun_path - 1);
    [[maybe_unused]] auto sent =
        sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&peer), sizeof peer);
}

void DatagramClient::Send(std::uint16_t sequence, const zkwire::Frame& frame) {
    const auto datagram = zkwire::EncodeDatagram({sequence, frame});
    SendBytes(Bytes(datagram.begin(), datagram.end()));
}

std::optional<Bytes> DatagramClient::Receive(int timeoutMs) {
    pollfd pfd{fd_, POLLIN, 0};
    // A timeout (0) and a poll error (-1) both give nullopt.
    if (poll(&pfd, 1, timeoutMs) <= 0) return std::nullopt;
    std::uint8_t buffer[256];
    // A datagram longer than 256 bytes is cut to the buffer, and the rest of it is lost.
    const ssize_t size = recv(fd_, buffer, sizeof buffer, 0);
    if (size < 0) return std::nullopt;
    return Bytes(buffer, buffer + size);
}

std::optional<zkwire::Frame> DatagramClient::Exchange(const zkwire::Frame& frame, int timeoutMs) {
    // sequence_ starts at 100, so the first exchange uses 101; the 16-bit counter wraps from 65535
    // to 0.
    const std::uint16_t sequence = ++sequence_;
    Send(sequence, frame);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Late replies to earlier exchanges and undecodable datagrams are skipped. Each wait gets only
    // the time left before one deadline, so a 2000 ms timeout limits the whole exchange, not each
    // read.
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        const auto bytes = Receive(static_cast<int>(left.count()));
        if (!bytes) return std::nullopt;
        const auto datagram = zkwire::DecodeDatagram(*bytes);
        if (datagram && datagram->Sequence == sequence) return datagram->Frame;
    }
}

namespace {
// Rates outside the list fall back to 9600, so 14400, for example, gives a 9600 line without any
// error.
speed_t SpeedOf(unsigned baud) {
    switch (baud) {
        case 600:
            return B600;
        case 1200:
            return B1200;
        case 2400:
            return B2400;
        case 4800:
            return B4800;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        case 57600:
            return B57600;
        case 115200:
            return B115200;
        default:
            return B9600;
    }
}
}  // namespace

SerialClient::SerialClient(const std::string& linkPath, unsigned baud)
    : fd_(open(linkPath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK)) {
    if (fd_ < 0) return;
    termios tio{};
    tcgetattr(fd_, &tio);
    // cfmakeraw turns off echo and line editing so bytes pass unchanged; CLOCAL ignores the modem
    // control lines and CREAD enables receiving.
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    cfsetispeed(&tio, SpeedOf(baud));
    cfsetospeed(&tio, SpeedOf(baud));
    tcsetattr(fd_, TCSANOW, &tio);
    // Drops anything already queued in either direction before the test begins.
    tcflush(fd_, TCIOFLUSH);
}

SerialClient::~SerialClient() {
    if (fd_ >= 0) close(fd_);
}

void SerialClient::Write(const Bytes& bytes) {
    [[maybe_unused]] auto written = write(fd_, bytes.data(), bytes.size());
}

bool SerialClient::WriteAll(const Bytes& bytes, int timeoutMs) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // On this non-blocking descriptor a full line gives a short count or -1, and the loop then
        // waits for room.
        const ssize_t size = write(fd_, bytes.data() + done, bytes.size() - done);
        if (size > 0) {
            done += static_cast<std::size_t>(size);
            continue;
        }
        pollfd pfd{fd_, POLLOUT, 0};
        // The timeout applies to each wait, not to the whole write.
        if (poll(&pfd, 1, timeoutMs) <= 0) return false;
    }
    return true;
}

void SerialClient::DiscardInput() { tcflush(fd_, TCIFLUSH); }

Bytes SerialClient::Read(std::size_t count, int timeoutMs) {
    Bytes bytes;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (bytes.size() < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The result can be shorter than `count` when the deadline passes first.
        if (left.count() <= 0) break;
        pollfd pfd{fd_, POLLIN, 0};
        if (poll(&pfd, 1, static_cast<int>(left.count())) <= 0) break;
        std::uint8_t buffer[256];
        // Asking for no more than the bytes still missing keeps the result at most `count`: with 6
        // of 10 collected it reads at most 4.
        const ssize_t size = read(fd_, buffer, std::min(sizeof buffer, count - bytes.size()));
        if (size > 0) bytes.insert(bytes.end(), buffer, buffer + size);
    }
    return bytes;
}

Bytes SerialClient::ReadUntilQuiet(int quietMs) {
    Bytes bytes;
    for (;;) {
        pollfd pfd{fd_, POLLIN, 0};
        // Each arrival starts the quiet window again; when nothing arrives within the first
        // quietMs the result is empty.
        if (poll(&pfd, 1, quietMs) <= 0) return bytes;
        std::uint8_t buffer[256];
        const ssize_t size = read(fd_, buffer, sizeof buffer);
        if (size > 0) bytes.insert(bytes.end(), buffer, buffer + size);
    }
}

Bytes TrelbusRequest(const zkwire::Frame& frame) {
    const auto serial = zkwire::EncodeSerialFrame(frame);
    return Bytes(serial.begin(), serial.end());
}

Bytes ModbusRequest(std::uint8_t slave, const zkwire::Frame& frame) {
    // The frame follows the slave number, the function code and two fixed bytes, and AppendCrc
    // adds the checksum over all of them.
    Bytes pdu{slave, zkwire::kModbusFunction, 0, 8};
    pdu.insert(pdu.end(), frame.begin(), frame.end());
    return zkwire::AppendCrc(pdu);
}

zkwire::Frame MakeFrame(std::uint8_t address, std::uint8_t command, std::uint8_t parameter,
                        std::uint8_t d2, std::uint8_t d3, std::uint8_t d4, std::uint8_t d5) {
    // The fourth frame byte is always zero, and d2 to d5 fill the rest.
    return {address, command, parameter, 0, d2, d3, d4, d5};
}

}  // namespace zksimtest

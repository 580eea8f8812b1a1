#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/WireFormat.h"

namespace zksimtest {

using Bytes = std::vector<std::uint8_t>;

// A client socket for the datagram endpoints: UDP (connected to host:port)
// or a Unix datagram socket with an autobind address, sending to `path`.
class DatagramClient {
public:
    static DatagramClient Udp(const std::string& host, bool ipv6, std::uint16_t port);
    static DatagramClient Unix(const std::string& path);
    ~DatagramClient();
    DatagramClient(DatagramClient&& other) noexcept;
    DatagramClient(const DatagramClient&) = delete;
    DatagramClient& operator=(const DatagramClient&) = delete;

    bool Valid() const { return fd_ >= 0; }
    void SendBytes(const Bytes& bytes);
    void Send(std::uint16_t sequence, const zkwire::Frame& frame);
    // One datagram, or nothing within `timeoutMs`.
    std::optional<Bytes> Receive(int timeoutMs);
    // Send, then the reply with the same sequence (others are skipped).
    std::optional<zkwire::Frame> Exchange(const zkwire::Frame& frame, int timeoutMs = 2000);

private:
    explicit DatagramClient(int fd, std::string unixPath = {})
        : fd_(fd), unixPath_(std::move(unixPath)) {}
    int fd_;
    std::string unixPath_;
    std::uint16_t sequence_ = 100;
};

// The client side of a simulator pseudo-terminal, opened through its link,
// raw, at the given speed.
class SerialClient {
public:
    SerialClient(const std::string& linkPath, unsigned baud);
    ~SerialClient();
    SerialClient(const SerialClient&) = delete;
    SerialClient& operator=(const SerialClient&) = delete;

    bool Valid() const { return fd_ >= 0; }
    void Write(const Bytes& bytes);
    // Writes all of `bytes`, waiting while the line is full; false when it
    // stays full for `timeoutMs`.
    bool WriteAll(const Bytes& bytes, int timeoutMs);
    void DiscardInput();
    // Collects bytes until `count` arrived or `timeoutMs` passed without reaching it.
    Bytes Read(std::size_t count, int timeoutMs);
    // Whatever arrives until the line is quiet for `quietMs`.
    Bytes ReadUntilQuiet(int quietMs);

private:
    int fd_;
};

Bytes TrelbusRequest(const zkwire::Frame& frame);
Bytes ModbusRequest(std::uint8_t slave, const zkwire::Frame& frame);
zkwire::Frame MakeFrame(std::uint8_t address, std::uint8_t command, std::uint8_t parameter,
                        std::uint8_t d2 = 0, std::uint8_t d3 = 0, std::uint8_t d4 = 0,
                        std::uint8_t d5 = 0);

}  // namespace zksimtest

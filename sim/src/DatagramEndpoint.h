#pragma once

#include <cstdint>
#include <string>

#include "DelayedReplies.h"
#include "Endpoint.h"
#include "SharedBus.h"

namespace zksim {

// Serves datagrams (sequence LE + frame) on a bound UDP or Unix datagram
// socket and answers to the sender's address with the request's sequence.
class DatagramEndpoint final : public Endpoint {
public:
    // Takes the socket; `socketPath` (Unix sockets) is removed on destruction.
    DatagramEndpoint(int fd, std::string description, std::string socketPath, SharedBus& bus);
    ~DatagramEndpoint() override;
    DatagramEndpoint(const DatagramEndpoint&) = delete;
    DatagramEndpoint& operator=(const DatagramEndpoint&) = delete;

    std::string Description() const override { return description_; }
    int Fd() const override { return fd_; }
    bool OnReady(bool fault) override;
    std::optional<SimClock::time_point> Deadline() const override { return delayed_.NextDue(); }
    void OnDeadline(SimClock::time_point now) override;

private:
    static constexpr int kBatch = 64;

    void Handle(const std::uint8_t* data, std::size_t size, const sockaddr_storage& peer,
                socklen_t peerLength);
    void Send(const Bytes& packet, const sockaddr_storage& peer, socklen_t peerLength);

    int fd_;
    std::string description_;
    std::string socketPath_;
    SharedBus& bus_;
    Bytes previousReply_;
    DelayedReplies delayed_;
    std::uint64_t noiseSeed_ = 0;
};

}  // namespace zksim

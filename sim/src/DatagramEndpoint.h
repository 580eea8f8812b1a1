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

    void Serve(const StopSignal& stop) override;
    std::string Description() const override { return description_; }

private:
    void Handle(const std::uint8_t* data, std::size_t size, const sockaddr_storage& peer, socklen_t peerLength);
    void Send(const std::vector<Bytes>& packets, const sockaddr_storage& peer, socklen_t peerLength);

    int fd_;
    std::string description_;
    std::string socketPath_;
    SharedBus& bus_;
    Bytes previousReply_;
    DelayedReplies delayed_;
    std::uint64_t noiseSeed_ = 0;
};

}  // namespace zksim

/*
 * Takes datagrams off one socket, decodes each into a sequence and a frame, runs the frame through
 * the shared bus and answers to the sender's address. When the bus reports a fault, ShapeReply
 * turns the reply into the packets actually sent. Those packets may be held in DelayedReplies and
 * sent from OnDeadline once due. Each exchange's correctly encoded reply is kept in previousReply_
 * and handed to ShapeReply on the next faulty exchange.
 */
#include "DatagramEndpoint.h"

#include <sys/socket.h>
#include <unistd.h>

#include <span>

namespace zksim {

DatagramEndpoint::DatagramEndpoint(int fd, std::string description, std::string socketPath,
                                   SharedBus& bus)
    : fd_(fd),
      description_(std::move(description)),
      socketPath_(std::move(socketPath)),
      bus_(bus) {}

DatagramEndpoint::~DatagramEndpoint() {
    // The file-system name is removed before the socket is closed; an empty path skips this.
    if (!socketPath_.empty()) unlink(socketPath_.c_str());
    if (fd_ >= 0) close(fd_);
}

bool DatagramEndpoint::OnReady(bool fault) {
    int pending = 0;
    if (fault) {
        // A pending socket error (e.g. a peer gone) is consumed, not spun on.
        socklen_t length = sizeof pending;
        // The error is read only to clear it; whether one was pending decides OnReady's result.
        getsockopt(fd_, SOL_SOCKET, SO_ERROR, &pending, &length);
    }
    // Drain what is queued; a bounded batch keeps the other endpoints and the stop signal
    // responsive.
    int received = 0;
    // MSG_DONTWAIT makes recvfrom fail once the queue is empty, which ends the batch early. At
    // most kBatch datagrams are taken per call.
    for (; received < kBatch; ++received) {
        // recvfrom cuts a datagram longer than 64 bytes to 64.
        std::uint8_t buffer[64];
        sockaddr_storage peer{};
        socklen_t peerLength = sizeof peer;
        const ssize_t size = recvfrom(fd_, buffer, sizeof buffer, MSG_DONTWAIT,
                                      reinterpret_cast<sockaddr*>(&peer), &peerLength);
        if (size < 0) break;
        Handle(buffer, static_cast<std::size_t>(size), peer, peerLength);
    }
    // False only for a fault that left no socket error and brought no datagram, so the loop rests
    // the endpoint instead of spinning on it.
    return !fault || pending != 0 || received > 0;
}

void DatagramEndpoint::OnDeadline(SimClock::time_point now) {
    for (const auto& reply : delayed_.TakeDue(now))
        for (const Bytes& packet : reply.Packets) Send(packet, reply.Peer, reply.PeerLength);
}

void DatagramEndpoint::Handle(const std::uint8_t* data, std::size_t size,
                              const sockaddr_storage& peer, socklen_t peerLength) {
    const auto request = zkwire::DecodeDatagram(std::span(data, size));
    if (!request) return;
    const auto outcome = bus_.Exchange(request->Frame, std::nullopt);
    if (!outcome) return;
    // Advances once per exchange the bus answered, so each shaped reply gets its own seed.
    ++noiseSeed_;
    if (!outcome->Fault) {
        EncodeReplyInto(Protocol::Datagram, outcome->Reply, request->Sequence, previousReply_);
        Send(previousReply_, peer, peerLength);
    } else {
        // ShapeReply sees the previous exchange's reply before it is overwritten. This exchange's
        // true reply is encoded afterwards for the next call.
        WireReply wire =
            ShapeReply(Protocol::Datagram, *outcome, request->Sequence, previousReply_, noiseSeed_);
        EncodeReplyInto(Protocol::Datagram, outcome->Reply, request->Sequence, previousReply_);
        // A delayed reply is due outcome->DelayMs from now and carries the sender's address, so it
        // can be sent later.
        if (wire.Delayed)
            delayed_.Add({SimClock::now() + std::chrono::milliseconds(outcome->DelayMs),
                          std::move(wire.Packets), peer, peerLength});
        else
            for (const Bytes& packet : wire.Packets) Send(packet, peer, peerLength);
    }
    // The bus hears of a stored configuration only after the reply was sent or queued.
    if (outcome->ConfigStored) bus_.ConfigStored();
}

void DatagramEndpoint::Send(const Bytes& packet, const sockaddr_storage& peer,
                            socklen_t peerLength) {
    // Send errors are ignored; MSG_NOSIGNAL keeps a vanished peer from raising SIGPIPE.
    sendto(fd_, packet.data(), packet.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
           reinterpret_cast<const sockaddr*>(&peer), peerLength);
}

}  // namespace zksim

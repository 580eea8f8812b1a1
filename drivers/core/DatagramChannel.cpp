/*
 * Carries Trelbus-2 frames to one peer over an owned datagram socket, which the destructor closes.
 * Each request is wrapped with the next sequence number and sent. Replies are then read until one
 * that comes from the peer and carries that sequence passes the frame check, or the timeout runs
 * out. The sequence starts at a random value for each channel. FromPeer filters senders by address
 * family and address. Configure only stores the line values.
 */
#include "DatagramChannel.h"

#include <netinet/in.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <random>

#include "DescriptorWait.h"
#include "LibraryCodes.h"
#include "TrelbusReply.h"
#include "protocol/WireFormat.h"

namespace zkdrv {
namespace {

// Larger than any valid datagram, so that an oversized one is seen as such.
constexpr std::size_t kReceiveRoom = 64;

// Only the low 16 bits of the random_device value are kept.
std::uint16_t FirstSequence() {
    // Replies meant for an earlier connection must not match the new one.
    std::random_device random;
    return static_cast<std::uint16_t>(random());
}

// Each path is bounded by its own address length and by sun_path's size, so a path with no
// terminating zero is not read past its end. An address no longer than the path offset (unnamed)
// never matches.
bool SameUnixPath(const sockaddr_storage& a, socklen_t aLength, const sockaddr_storage& b,
                  socklen_t bLength) {
    constexpr auto kPathOffset = offsetof(sockaddr_un, sun_path);
    if (aLength <= kPathOffset || bLength <= kPathOffset) return false;
    const auto& ua = reinterpret_cast<const sockaddr_un&>(a);
    const auto& ub = reinterpret_cast<const sockaddr_un&>(b);
    const std::size_t aMax = std::min<std::size_t>(aLength - kPathOffset, sizeof ua.sun_path);
    const std::size_t bMax = std::min<std::size_t>(bLength - kPathOffset, sizeof ub.sun_path);
    return strnlen(ua.sun_path, aMax) == strnlen(ub.sun_path, bMax) &&
           std::strncmp(ua.sun_path, ub.sun_path, aMax) == 0;
}

}  // namespace

DatagramChannel::DatagramChannel(int fd, const sockaddr_storage& peer, socklen_t peerLength,
                                 std::chrono::milliseconds timeout)
    : fd_(fd),
      peer_(peer),
      peerLength_(peerLength),
      timeout_(timeout),
      sequence_(FirstSequence()) {}

DatagramChannel::~DatagramChannel() { close(fd_); }

std::uint32_t DatagramChannel::Configure(const LineConfig& config) {
    config_ = config;
    return kOk;
}

// For IPv4 and IPv6 only the port and address are compared. Any other family than these and
// AF_UNIX is refused.
bool DatagramChannel::FromPeer(const sockaddr_storage& from, socklen_t fromLength) const {
    if (from.ss_family != peer_.ss_family) return false;
    switch (peer_.ss_family) {
        case AF_INET: {
            const auto& a = reinterpret_cast<const sockaddr_in&>(from);
            const auto& b = reinterpret_cast<const sockaddr_in&>(peer_);
            return a.sin_port == b.sin_port && a.sin_addr.s_addr == b.sin_addr.s_addr;
        }
        case AF_INET6: {
            const auto& a = reinterpret_cast<const sockaddr_in6&>(from);
            const auto& b = reinterpret_cast<const sockaddr_in6&>(peer_);
            return a.sin6_port == b.sin6_port &&
                   std::memcmp(&a.sin6_addr, &b.sin6_addr, sizeof a.sin6_addr) == 0;
        }
        case AF_UNIX:
            return SameUnixPath(from, fromLength, peer_, peerLength_);
        default:
            return false;
    }
}

std::uint32_t DatagramChannel::Exchange(std::span<const std::uint8_t> request,
                                        std::span<std::uint8_t> reply, std::size_t& received) {
    received = 0;
    zkwire::Datagram outgoing;
    // `received` stays 0 on this and every other failure.
    if (!ToFrame(request, outgoing.Frame) || reply.size() < zkwire::kFrameSize)
        return kInvalidParameter;

    // Pre-incremented, so it wraps at 16 bits. Each exchange uses a new number, and a late reply
    // to the previous request cannot match.
    outgoing.Sequence = ++sequence_;
    const auto bytes = zkwire::EncodeDatagram(outgoing);
    ssize_t sent = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    // A refusal may be the leftover ICMP report of an earlier datagram.
    if (sent < 0 && errno == ECONNREFUSED)
        sent = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent != static_cast<ssize_t>(bytes.size())) return kSendFailed;

    // The deadline is fixed once, so stray or stale datagrams do not extend the wait.
    const auto deadline = Clock::now() + timeout_;
    for (;;) {
        const WaitResult wait = WaitReadable(fd_, deadline);
        if (wait == WaitResult::TimedOut) return kReplyTimeout;
        if (wait == WaitResult::Failed) return kReceiveFailed;

        std::array<std::uint8_t, kReceiveRoom> incoming{};
        sockaddr_storage from{};
        socklen_t fromLength = sizeof from;
        // MSG_DONTWAIT keeps a wake with nothing to read from blocking past the deadline. With
        // MSG_TRUNC, `n` is the datagram's real length and may exceed the room. Clamped below, an
        // oversized datagram still reaches DecodeDatagram as 64 bytes, longer than any valid one.
        const ssize_t n = recvfrom(fd_, incoming.data(), incoming.size(), MSG_DONTWAIT | MSG_TRUNC,
                                   reinterpret_cast<sockaddr*>(&from), &fromLength);
        // ECONNREFUSED: the peer is not listening (yet); its reply may still come.
        if (n < 0 && errno != EAGAIN && errno != EINTR && errno != ECONNREFUSED)
            return kReceiveFailed;
        // A datagram from another sender, one that fails to decode, or one with an older sequence
        // is dropped, and the wait resumes.
        const bool usable = n >= 0 && FromPeer(from, fromLength);
        const auto datagram =
            usable ? zkwire::DecodeDatagram(std::span<const std::uint8_t>(incoming).first(
                         std::min(static_cast<std::size_t>(n), kReceiveRoom)))
                   : std::nullopt;
        if (!datagram || datagram->Sequence != outgoing.Sequence) {
            if (Clock::now() >= deadline) return kReplyTimeout;
            continue;
        }
        // A reply with the right sequence whose frame fails the check ends the exchange with that
        // code instead of waiting on.
        if (const std::uint32_t code = CheckTrelbusReply(request, datagram->Frame); code != kOk)
            return code;

        std::copy(datagram->Frame.begin(), datagram->Frame.end(), reply.begin());
        received = zkwire::kFrameSize;
        return kOk;
    }
}

}  // namespace zkdrv

/*
 * Checks the converter address and resolves it with getaddrinfo, limited to UDP in the requested
 * family. It connects a datagram socket to the first candidate that accepts and hands the socket
 * and peer address to a DatagramChannel.
 */
#include "LanConverterSocket.h"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "DatagramChannel.h"
#include "LibraryCodes.h"

namespace zkdrv {
namespace {

constexpr std::uint32_t kMaxPort = 65535;
constexpr std::uint32_t kMaxTimeoutMs = 65535;

// Frees the getaddrinfo list on every return path, including after the channel is made.
struct AddressList {
    addrinfo* First = nullptr;
    ~AddressList() {
        if (First != nullptr) freeaddrinfo(First);
    }
};

}  // namespace

std::uint32_t OpenLanConverter(const LanConverterAddress& address,
                               std::unique_ptr<Channel>& channel) {
    // A port or time-out of 0, or above 65535, is rejected before any lookup.
    if (address.Host.empty() || address.Port == 0 || address.Port > kMaxPort ||
        address.TimeoutMs == 0 || address.TimeoutMs > kMaxTimeoutMs ||
        (address.IpVersion != 4 && address.IpVersion != 6))
        return kInvalidParameter;

    addrinfo hints{};
    hints.ai_family = address.IpVersion == 6 ? AF_INET6 : AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_protocol = IPPROTO_UDP;
    // The port is passed as decimal text, so no service-name lookup happens.
    hints.ai_flags = AI_NUMERICSERV;
    AddressList list;
    if (getaddrinfo(address.Host.c_str(), std::to_string(address.Port).c_str(), &hints,
                    &list.First) != 0 ||
        list.First == nullptr)
        return kAddressNotResolved;

    for (const addrinfo* candidate = list.First; candidate != nullptr;
         candidate = candidate->ai_next) {
        // Addresses too long for sockaddr_storage are skipped, since they could not be copied into
        // the peer below.
        if (candidate->ai_addrlen > sizeof(sockaddr_storage)) continue;
        // SOCK_CLOEXEC keeps the descriptor out of programs started through exec.
        const int fd = socket(candidate->ai_family, candidate->ai_socktype | SOCK_CLOEXEC,
                              candidate->ai_protocol);
        if (fd < 0) continue;
        // Connecting a UDP socket sends nothing. It fixes the default peer for sends and limits
        // receiving to that peer. On failure the socket is closed and the next candidate is tried.
        if (connect(fd, candidate->ai_addr, candidate->ai_addrlen) != 0) {
            close(fd);
            continue;
        }
        sockaddr_storage peer{};
        std::memcpy(&peer, candidate->ai_addr, candidate->ai_addrlen);
        channel = std::make_unique<DatagramChannel>(fd, peer, candidate->ai_addrlen,
                                                    std::chrono::milliseconds(address.TimeoutMs));
        return kOk;
    }
    // Reached only when every candidate failed. A failed resolution returns kAddressNotResolved
    // earlier.
    return kConnectFailed;
}

}  // namespace zkdrv

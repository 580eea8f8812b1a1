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

struct AddressList {
    addrinfo* first = nullptr;
    ~AddressList() {
        if (first != nullptr) freeaddrinfo(first);
    }
};

}  // namespace

std::uint32_t OpenLanConverter(const LanConverterAddress& address,
                               std::unique_ptr<Channel>& channel) {
    if (address.host.empty() || address.port == 0 || address.port > kMaxPort ||
        address.timeoutMs == 0 || address.timeoutMs > kMaxTimeoutMs ||
        (address.ipVersion != 4 && address.ipVersion != 6))
        return kInvalidParameter;

    addrinfo hints{};
    hints.ai_family = address.ipVersion == 6 ? AF_INET6 : AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_protocol = IPPROTO_UDP;
    hints.ai_flags = AI_NUMERICSERV;
    AddressList list;
    if (getaddrinfo(address.host.c_str(), std::to_string(address.port).c_str(), &hints,
                    &list.first) != 0 ||
        list.first == nullptr)
        return kAddressNotResolved;

    for (const addrinfo* candidate = list.first; candidate != nullptr;
         candidate = candidate->ai_next) {
        if (candidate->ai_addrlen > sizeof(sockaddr_storage)) continue;
        const int fd = socket(candidate->ai_family, candidate->ai_socktype | SOCK_CLOEXEC,
                              candidate->ai_protocol);
        if (fd < 0) continue;
        if (connect(fd, candidate->ai_addr, candidate->ai_addrlen) != 0) {
            close(fd);
            continue;
        }
        sockaddr_storage peer{};
        std::memcpy(&peer, candidate->ai_addr, candidate->ai_addrlen);
        channel = std::make_unique<DatagramChannel>(fd, peer, candidate->ai_addrlen,
                                                    std::chrono::milliseconds(address.timeoutMs));
        return kOk;
    }
    return kConnectFailed;
}

}  // namespace zkdrv

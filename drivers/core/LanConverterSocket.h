#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Channel.h"

namespace zkdrv {

struct LanConverterAddress {
    std::string host;  // numeric IPv4/IPv6 address or host name
    std::uint32_t port = 0;
    std::uint32_t timeoutMs = 0;
    std::uint32_t ipVersion = 4;  // 4 or 6
};

// Resolves the converter (getaddrinfo, the address family of `ipVersion`) and
// opens a UDP socket connected to it. Port 1..65535, time-out 1..65535 ms.
std::uint32_t OpenLanConverter(const LanConverterAddress& address,
                               std::unique_ptr<Channel>& channel);

}  // namespace zkdrv

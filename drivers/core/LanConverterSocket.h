#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Channel.h"

namespace zkdrv {

struct LanConverterAddress {
    std::string Host;  // numeric IPv4/IPv6 address or host name
    std::uint32_t Port = 0;
    std::uint32_t TimeoutMs = 0;
    std::uint32_t IpVersion = 4;  // 4 or 6
};

// Resolves the converter (getaddrinfo, the address family of `IpVersion`) and
// opens a UDP socket connected to it. Port 1..65535, time-out 1..65535 ms.
std::uint32_t OpenLanConverter(const LanConverterAddress& address,
                               std::unique_ptr<Channel>& channel);

}  // namespace zkdrv

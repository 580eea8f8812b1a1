#pragma once

#include <cstdint>
#include <string>

namespace zksim {

// A UDP socket bound to host:port (port 0: any free port), IPv6 ones with
// IPV6_V6ONLY. -1 and a reason on failure; `boundPort` gets the port.
int OpenUdpSocket(const std::string& host, bool ipv6, std::uint16_t port, std::uint16_t& boundPort,
                  std::string& reason);

// A Unix datagram socket bound to `path`, mode 0600. A stale socket file left
// by an ended simulator is replaced; a live one or any other file is an error.
int OpenUnixDatagramSocket(const std::string& path, std::string& reason);
// The same for a listening Unix stream socket.
int OpenUnixStreamListener(const std::string& path, std::string& reason);

}  // namespace zksim

/*
 * Opens the simulator's sockets: a UDP socket bound to a numeric host and port, and Unix datagram
 * or stream sockets bound to a filesystem path. Each opener returns a file descriptor, or -1 with
 * `reason` filled from errno or getaddrinfo; a descriptor it opened is closed through Fail before
 * -1 is returned. Both Unix openers go through OpenBoundUnixSocket, which checks the path first. A
 * leftover socket file that refuses a connection is unlinked and reused. A socket that accepts
 * one, or a file of any other kind, stops the open.
 */
#include "Sockets.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zksim {

namespace {

// `reason` takes strerror of errno as it stands at the call. A negative fd means there is nothing
// to close. The -1 is returned for the caller to pass on.
int Fail(int fd, std::string& reason, const std::string& what) {
    reason = what + ": " + std::strerror(errno);
    if (fd >= 0) close(fd);
    return -1;
}

bool FillUnixAddress(const std::string& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    // sun_path must also hold the terminating NUL, so a path as long as the array is rejected
    // instead of being cut short.
    if (path.size() >= sizeof address.sun_path) return false;
    // Copies size() + 1 bytes so that the NUL comes along.
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// True when a process still receives on the socket at `address`.
bool SocketAlive(const sockaddr_un& address, int type) {
    // A successful connect means some process still has the socket open. A file left by an ended
    // process refuses the connection, so it reads as not alive. A probe that cannot be created
    // also counts as not alive.
    const int probe = socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
    if (probe < 0) return false;
    const bool alive =
        connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(probe);
    return alive;
}

}  // namespace

int OpenUdpSocket(const std::string& host, bool ipv6, std::uint16_t port, std::uint16_t& boundPort,
                  std::string& reason) {
    addrinfo hints{};
    hints.ai_family = ipv6 ? AF_INET6 : AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    // The service is the port in decimal, so AI_NUMERICSERV skips any service-name lookup.
    // AI_PASSIVE asks for an address meant for bind.
    hints.ai_flags = AI_NUMERICSERV | AI_PASSIVE;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    const int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (rc != 0 || found == nullptr) {
        reason = host + ": " + gai_strerror(rc);
        return -1;
    }
    // Only the first address getaddrinfo returns is used.
    const int fd = socket(found->ai_family, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        freeaddrinfo(found);
        return Fail(-1, reason, "udp socket");
    }
    if (ipv6) {
        const int on = 1;
        // The socket then carries IPv6 traffic only, so an IPv4 socket can share the port.
        setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    }
    const int bound = bind(fd, found->ai_addr, found->ai_addrlen);
    freeaddrinfo(found);
    if (bound != 0) return Fail(fd, reason, "udp bind " + host + " port " + service);
    // The address is read back so that a requested port 0 reports the port the kernel picked, for
    // example 40123.
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return Fail(fd, reason, "getsockname");
    boundPort =
        ntohs(local.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&local)->sin6_port
                                          : reinterpret_cast<sockaddr_in*>(&local)->sin_port);
    return fd;
}

namespace {

// A Unix socket of `type` bound to `path`, mode 0600 (see OpenUnixDatagramSocket).
int OpenBoundUnixSocket(const std::string& path, int type, std::string& reason) {
    sockaddr_un address{};
    if (!FillUnixAddress(path, address)) {
        reason = path + ": path too long";
        return -1;
    }
    // lstat does not follow a symlink at `path`, so a link is reported as "not a socket".
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            reason = path + ": exists and is not a socket";
            return -1;
        }
        if (SocketAlive(address, type)) {
            reason = path + ": another simulator serves it";
            return -1;
        }
        // Only a socket with no live owner gets here. Removing it lets bind create the path anew,
        // because bind on an existing path fails.
        unlink(path.c_str());
    }
    const int fd = socket(AF_UNIX, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return Fail(-1, reason, "unix socket");
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return Fail(fd, reason, "bind " + path);
    // If chmod fails, the file that bind just created is removed so the path does not keep a
    // half-set-up socket.
    if (chmod(path.c_str(), 0600) != 0) {
        unlink(path.c_str());
        return Fail(fd, reason, "chmod " + path);
    }
    return fd;
}

}  // namespace

int OpenUnixDatagramSocket(const std::string& path, std::string& reason) {
    return OpenBoundUnixSocket(path, SOCK_DGRAM, reason);
}

int OpenUnixStreamListener(const std::string& path, std::string& reason) {
    const int fd = OpenBoundUnixSocket(path, SOCK_STREAM, reason);
    // Backlog of 8 pending connections. If listen fails, the bound file is unlinked, the same as
    // after a chmod failure.
    if (fd >= 0 && listen(fd, 8) != 0) {
        unlink(path.c_str());
        return Fail(fd, reason, "listen " + path);
    }
    return fd;
}

}  // namespace zksim

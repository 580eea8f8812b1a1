/*
 * The benchmark's floor comes from an EchoChild, which holds one descriptor to a forked child that
 * sends back whatever reaches it. The descriptor is either a loopback UDP socket or the
 * non-blocking slave end of a pseudo-terminal. RoundTrip writes ten bytes and waits for ten back
 * through ReadExactly. Udp and Pty return by value, so the move constructor hands over descriptor
 * and child, and only the live object kills and reaps the child.
 */
#include "BarePingPong.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>

namespace zkbench {
namespace {

constexpr std::size_t kBytes = 10;
constexpr int kPatienceMs = 1000;

}  // namespace

// Partial reads advance got. A read of zero (a tty with VMIN 0 and nothing queued), EAGAIN or
// EINTR waits in poll; any other error ends the read. Each wait restarts the second, so a slow
// trickle may take longer in all.
bool ReadExactly(int fd, std::uint8_t* buffer, std::size_t count) {
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = read(fd, buffer + got, count - got);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
        pollfd entry{fd, POLLIN, 0};
        if (poll(&entry, 1, kPatienceMs) <= 0) return false;
    }
    return true;
}

// Both fields of other become -1, so its destructor neither kills nor closes anything.
EchoChild::EchoChild(EchoChild&& other) noexcept : fd_(other.fd_), child_(other.child_) {
    other.fd_ = -1;
    other.child_ = -1;
}

EchoChild::~EchoChild() {
    // Kill then waitpid, so no zombie is left; a failed fork (-1) or a moved-from object skips
    // both.
    if (child_ > 0) {
        kill(child_, SIGKILL);
        waitpid(child_, nullptr, 0);
    }
    if (fd_ >= 0) close(fd_);
}

bool EchoChild::RoundTrip() {
    std::array<std::uint8_t, kBytes> out{1, 0, 64, 0, 0, 0, 0, 0, 0x12, 0x34};
    std::array<std::uint8_t, kBytes> in{};
    if (write(fd_, out.data(), out.size()) != static_cast<ssize_t>(out.size())) return false;
    return ReadExactly(fd_, in.data(), in.size());
}

EchoChild EchoChild::Udp() {
    const int server = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The zeroed address binds port 0, so the kernel picks one and getsockname writes it back into
    // address for the later connect.
    if (server < 0 || bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(server, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return EchoChild(-1, -1);

    const pid_t child = fork();
    // The child echoes each datagram to its sender, up to 64 bytes, until the destructor's SIGKILL
    // ends it.
    if (child == 0) {
        std::array<std::uint8_t, 64> buffer{};
        for (;;) {
            sockaddr_in from{};
            socklen_t fromLength = sizeof from;
            const ssize_t n = recvfrom(server, buffer.data(), buffer.size(), 0,
                                       reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (n > 0)
                sendto(server, buffer.data(), static_cast<std::size_t>(n), 0,
                       reinterpret_cast<sockaddr*>(&from), fromLength);
        }
    }
    close(server);
    const int client = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (client < 0 || connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return EchoChild(client, child);
    return EchoChild(client, child);
}

EchoChild EchoChild::Pty(const termios& line) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    char name[128];
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 ||
        ptsname_r(master, name, sizeof name) != 0)
        return EchoChild(-1, -1);
    const int slave = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slave < 0) return EchoChild(-1, -1);
    termios settings = line;
    tcsetattr(slave, TCSANOW, &settings);  // a pty drops parity; the rest applies

    const pid_t child = fork();
    if (child == 0) {
        std::array<std::uint8_t, kBytes> buffer{};
        while (ReadExactly(master, buffer.data(), buffer.size()))
            if (write(master, buffer.data(), buffer.size()) < 0) break;
        _exit(0);
    }
    // The parent keeps only the slave end; the master is the child's, echoed in ten-byte chunks.
    close(master);
    return EchoChild(slave, child);
}

termios LibraryLineSettings() {
    termios tio{};
    // cfmakeraw clears PARENB and the character size, so these flags must follow it; PARENB
    // without PARODD is even parity.
    cfmakeraw(&tio);
    tio.c_cflag |= CS8 | CLOCAL | CREAD | PARENB | CSTOPB;
    tio.c_iflag |= INPCK;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    cfsetispeed(&tio, B9600);
    cfsetospeed(&tio, B9600);
    return tio;
}

}  // namespace zkbench

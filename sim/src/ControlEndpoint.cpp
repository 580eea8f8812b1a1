/*
 * Serves the control socket without blocking: one epoll instance watches the listening socket and
 * every accepted connection, and OnReady handles whatever is already ready. Each connection keeps
 * a buffer of text not yet ending in a line break; complete lines go through RunControlCommand and
 * their replies are sent back. Connections from other users or beyond kMaxConnections are closed
 * when accepted, and connections that don't read their replies or send an overlong unfinished line
 * are dropped.
 */
#include "ControlEndpoint.h"

#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ControlCommand.h"
#include "Sockets.h"

namespace zksim {

namespace {

bool Watch(int poller, int fd) {
    epoll_event event{};
    event.events = EPOLLIN;
    // The descriptor itself tags the event, which OnReady uses to tell the listener from
    // connections.
    event.data.fd = fd;
    return epoll_ctl(poller, EPOLL_CTL_ADD, fd, &event) == 0;
}

// Another user could reach the socket only through a folder that is not
// safe; the simulator refuses such a folder, and such a peer anyway.
bool SameUser(int fd) {
    // SO_PEERCRED gives the credentials of the process that connected.
    ucred peer{};
    socklen_t length = sizeof peer;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == getuid();
}

// The whole reply or nothing more: a client that does not read is dropped.
bool SendAll(int fd, const std::string& text) {
    std::size_t sent = 0;
    while (sent < text.size()) {
        // MSG_DONTWAIT makes a full send buffer fail at once, so a client that stops reading
        // cannot stall the simulator.
        const ssize_t n =
            send(fd, text.data() + sent, text.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::unique_ptr<ControlEndpoint> ControlEndpoint::Open(const std::string& path, SharedBus& bus,
                                                       std::string& reason) {
    const int listener = OpenUnixStreamListener(path, reason);
    if (listener < 0) return nullptr;
    const int poller = epoll_create1(EPOLL_CLOEXEC);
    // On failure the listener is closed and its path unlinked, so nothing is left behind.
    if (poller < 0 || !Watch(poller, listener)) {
        reason = path + ": " + std::strerror(errno);
        if (poller >= 0) close(poller);
        close(listener);
        unlink(path.c_str());
        return nullptr;
    }
    return std::unique_ptr<ControlEndpoint>(new ControlEndpoint(listener, poller, path, bus));
}

ControlEndpoint::~ControlEndpoint() {
    for (const auto& [fd, pending] : connections_) close(fd);
    close(poller_);
    close(listener_);
    unlink(path_.c_str());
}

bool ControlEndpoint::OnReady(bool /*fault*/) {
    // Room for the listener plus kMaxConnections connections, so one call can report them all.
    epoll_event events[kMaxConnections + 1];
    // A timeout of 0 handles only events already pending; the method always returns true.
    const int count = epoll_wait(poller_, events, static_cast<int>(std::size(events)), 0);
    for (int i = 0; i < count; ++i) {
        const int fd = events[i].data.fd;
        if (fd == listener_) {
            Accept();
            continue;
        }
        const auto connection = connections_.find(fd);
        if (connection != connections_.end() && !Serve(fd, connection->second)) Drop(fd);
    }
    return true;
}

void ControlEndpoint::Accept() {
    for (;;) {
        const int fd = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Excess, foreign or unwatchable connections are closed and accepting goes on, so the
        // queue keeps draining.
        if (connections_.size() >= kMaxConnections || !SameUser(fd) || !Watch(poller_, fd)) {
            close(fd);
            continue;
        }
        connections_.emplace(fd, std::string());
    }
}

bool ControlEndpoint::Serve(int fd, std::string& pending) {
    // False when the connection is to end: a client that does not read, or
    // a line too long to be a command coming.
    const auto answerLines = [&] {
        constexpr const char* kTooLong = "error: line too long\n";
        std::size_t start = 0;
        for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos;
             start = end + 1) {
            const std::string_view line = std::string_view(pending).substr(start, end - start);
            // A complete line over kMaxLine gets the error reply, but the connection stays open.
            if (!SendAll(fd, line.size() > kMaxLine ? kTooLong : RunControlCommand(line, bus_)))
                return false;
        }
        // Only the unfinished tail is kept for the next read.
        pending.erase(0, start);
        if (pending.size() <= kMaxLine) return true;
        SendAll(fd, kTooLong);
        return false;
    };
    for (;;) {
        char buffer[512];
        const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            pending.append(buffer, static_cast<std::size_t>(n));
            if (!answerLines()) return false;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // No more data for now; every complete line so far has been answered.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        // The client is done; a last line without its break counts too.
        if (!pending.empty()) {
            pending += '\n';
            answerLines();
        }
        // End of stream or a failed read ends the connection; OnReady then drops it.
        return false;
    }
}

void ControlEndpoint::Drop(int fd) {
    // Removed from the epoll set and the map so no later event or lookup reaches the closed
    // descriptor.
    epoll_ctl(poller_, EPOLL_CTL_DEL, fd, nullptr);
    close(fd);
    connections_.erase(fd);
}

}  // namespace zksim

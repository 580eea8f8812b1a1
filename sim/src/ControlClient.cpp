/*
 * Sends one control command to a running simulator over its Unix socket and reports the result. It
 * checks the runtime folder and the socket file, connects, writes the line, half-closes, then
 * reads until the server closes or a deadline passes, and splits the reply into answer lines and a
 * final status line.
 */
#include "ControlClient.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "ControlCommand.h"
#include "platform/RuntimeFolder.h"

namespace zksim {

namespace {

// A command takes the simulator microseconds; this is for a machine under load.
constexpr auto kReplyTimeout = std::chrono::seconds(5);

// Closes the descriptor on every return path of the client.
class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() {
        if (fd_ >= 0) close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int Fd() const { return fd_; }

private:
    int fd_;
};

}  // namespace

int RunControlClient(const std::string& line, std::ostream& out, std::ostream& err) {
    const auto fail = [&](const std::string& reason) {
        err << "zkmodsim: " << reason << "\n";
        return 1;
    };
    // The server ends a command at each line break, so an embedded one would run two commands.
    if (line.find('\n') != std::string::npos) return fail("one command, one line");
    std::string reason;
    if (!zkplatform::RuntimeFolderSafe(reason)) return fail("no simulator runs here: " + reason);
    const std::string path = zkplatform::RuntimeFolderPath() + "/" + kControlSocketName;
    struct stat st {};
    // lstat does not follow a symbolic link, so a link at the path fails the socket check below.
    if (lstat(path.c_str(), &st) != 0) return fail(path + ": none there (is zkmodsim running?)");
    if (!S_ISSOCK(st.st_mode) || !zkplatform::EndpointSafe(path))
        return fail(path + ": not a socket of this user's alone");

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must also hold the terminating NUL copied below.
    if (path.size() >= sizeof address.sun_path) return fail(path + ": path too long");
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const Socket socket_(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket_.Fd() < 0 ||
        connect(socket_.Fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return fail(path + ": " + std::strerror(errno) + " (is zkmodsim running?)");

    const std::string request = line + "\n";
    for (std::size_t sent = 0; sent < request.size();) {
        const ssize_t n =
            send(socket_.Fd(), request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail(path + ": " + std::strerror(errno));
        sent += static_cast<std::size_t>(n);
    }
    // Half-closing tells the server no more lines come; it answers and closes, which ends the read
    // loop.
    shutdown(socket_.Fd(), SHUT_WR);

    std::string reply;
    // One deadline covers the whole reply, not each read.
    const auto giveUp = std::chrono::steady_clock::now() + kReplyTimeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            giveUp - std::chrono::steady_clock::now());
        pollfd wait{socket_.Fd(), POLLIN, 0};
        if (left.count() <= 0 || poll(&wait, 1, static_cast<int>(left.count())) == 0)
            return fail("the simulator did not answer");
        char buffer[512];
        const ssize_t n = recv(socket_.Fd(), buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(path + ": " + std::strerror(errno));
        if (n == 0) break;
        reply.append(buffer, static_cast<std::size_t>(n));
    }

    // The lines before the last are the answer; the last says how it went.
    if (reply.empty()) return 0;  // a blank command
    if (reply.back() == '\n') reply.pop_back();
    const auto lastBreak = reply.rfind('\n');
    // "3@1 ...\nok\n" prints "3@1 ...\n" and returns 0; "error: no module" writes "zkmodsim: no
    // module" to err and returns 1.
    const std::string last = lastBreak == std::string::npos ? reply : reply.substr(lastBreak + 1);
    if (lastBreak != std::string::npos) out << reply.substr(0, lastBreak + 1);
    if (last == "ok") return 0;
    return fail(last.starts_with("error: ") ? last.substr(7) : "unexpected reply: " + last);
}

}  // namespace zksim

#pragma once

#include <map>
#include <memory>
#include <string>

#include "Endpoint.h"
#include "SharedBus.h"

namespace zksim {

// The control socket: a Unix stream socket (mode 0600) that takes one text
// command a line (RunControlCommand) from processes of the same user, any
// number of lines per connection. Its descriptor is a poller of its own over
// the listening socket and the connections, so that the endpoint loop waits
// on one descriptor for all of them.
class ControlEndpoint final : public Endpoint {
public:
    // Null and a reason when the socket cannot be made, also when another
    // simulator serves it.
    static std::unique_ptr<ControlEndpoint> Open(const std::string& path, SharedBus& bus,
                                                 std::string& reason);
    ~ControlEndpoint() override;
    ControlEndpoint(const ControlEndpoint&) = delete;
    ControlEndpoint& operator=(const ControlEndpoint&) = delete;

    std::string Description() const override { return "control " + path_; }
    int Fd() const override { return poller_; }
    bool OnReady(bool fault) override;
    std::optional<SimClock::time_point> Deadline() const override { return std::nullopt; }
    void OnDeadline(SimClock::time_point) override {}

private:
    // Far more than a person or a script keeps open at once.
    static constexpr std::size_t kMaxConnections = 16;
    // A longer line is no command.
    static constexpr std::size_t kMaxLine = 1024;

    ControlEndpoint(int listener, int poller, std::string path, SharedBus& bus)
        : listener_(listener), poller_(poller), path_(std::move(path)), bus_(bus) {}
    void Accept();
    // False when the connection is done with.
    bool Serve(int fd, std::string& pending);
    void Drop(int fd);

    int listener_;
    int poller_;
    std::string path_;
    SharedBus& bus_;
    std::map<int, std::string> connections_;  // descriptor -> input not yet a whole line
};

}  // namespace zksim

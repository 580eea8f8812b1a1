#pragma once

#include <sys/socket.h>

#include <chrono>
#include <optional>
#include <vector>

#include "Counters.h"
#include "ReplyShaping.h"

namespace zksim {

// Replies held back by a DelayedReply fault. The endpoint goes on serving
// other requests meanwhile and sends each when it is due.
class DelayedReplies {
public:
    struct Reply {
        SimClock::time_point Due;
        std::vector<Bytes> Packets;
        sockaddr_storage Peer{};  // datagram endpoints only
        socklen_t PeerLength = 0;
    };

    void Add(Reply reply);
    // When the earliest held reply falls due; nothing when none is held.
    std::optional<SimClock::time_point> NextDue() const;
    std::vector<Reply> TakeDue(SimClock::time_point now);

private:
    static constexpr std::size_t kMaxHeld = 64;
    std::vector<Reply> held_;
};

}  // namespace zksim

#include "DelayedReplies.h"

#include <algorithm>

namespace zksim {

void DelayedReplies::Add(Reply reply) {
    if (held_.size() < kMaxHeld) held_.push_back(std::move(reply));
}

int DelayedReplies::TimeoutMs(SimClock::time_point now, int otherMs) const {
    int timeout = otherMs;
    for (const Reply& reply : held_) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(reply.due - now).count();
        const int ms = static_cast<int>(std::clamp<long long>(left, 0, 60'000));
        if (timeout < 0 || ms < timeout) timeout = ms;
    }
    return timeout;
}

std::vector<DelayedReplies::Reply> DelayedReplies::TakeDue(SimClock::time_point now) {
    std::vector<Reply> due;
    for (auto it = held_.begin(); it != held_.end();) {
        if (it->due <= now) {
            due.push_back(std::move(*it));
            it = held_.erase(it);
        } else {
            ++it;
        }
    }
    return due;
}

}  // namespace zksim

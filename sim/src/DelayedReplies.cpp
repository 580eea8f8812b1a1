/*
 * Holds delayed replies in an unordered vector of at most kMaxHeld; a reply added when the vector
 * is full is dropped. NextDue scans for the earliest due time, and TakeDue removes every reply due
 * by `now`, keeping their order of addition.
 */
#include "DelayedReplies.h"

namespace zksim {

void DelayedReplies::Add(Reply reply) {
    if (held_.size() < kMaxHeld) held_.push_back(std::move(reply));
}

std::optional<SimClock::time_point> DelayedReplies::NextDue() const {
    std::optional<SimClock::time_point> next;
    for (const Reply& reply : held_)
        if (!next || reply.Due < *next) next = reply.Due;
    return next;
}

std::vector<DelayedReplies::Reply> DelayedReplies::TakeDue(SimClock::time_point now) {
    std::vector<Reply> due;
    for (auto it = held_.begin(); it != held_.end();) {
        if (it->Due <= now) {
            due.push_back(std::move(*it));
            it = held_.erase(it);
        } else {
            ++it;
        }
    }
    return due;
}

}  // namespace zksim

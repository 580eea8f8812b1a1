/*
 * Keeps a mutex-guarded deque whose messages are numbered as they are pushed. The publisher takes
 * from the front and returns unconfirmed messages to the front. Every change that can grow the
 * queue ends in DropOverCapacity.
 */
#include "gate/MessageBuffer.h"

#include <algorithm>

namespace zk::gate {

void MessageBuffer::SetCapacity(std::size_t capacity) {
    std::lock_guard guard(lock_);
    capacity_ = capacity;
    // Lowering the capacity drops the surplus at once.
    DropOverCapacity();
}

std::uint64_t MessageBuffer::Push(Message message) {
    std::lock_guard guard(lock_);
    message.Seq = ++lastSeq_;
    // Splices "seq" into the closing brace: "{}" with number 7 becomes {"seq":7}, and {"a":1}
    // becomes {"a":1,"seq":7}. A payload that does not end in '}' keeps its text but still gets a
    // number.
    if (message.Payload.size() >= 2 && message.Payload.back() == '}') {
        message.Payload.pop_back();
        message.Payload += (message.Payload.size() > 1 ? ",\"seq\":" : "\"seq\":") +
                           std::to_string(message.Seq) + "}";
    }
    // The replaced message keeps its number unused, so counting it as dropped keeps the gaps seen
    // downstream equal to the count.
    if (message.Retained) {
        const auto older = std::find_if(queue_.begin(), queue_.end(), [&](const Message& m) {
            return m.Retained && m.Topic == message.Topic;
        });
        if (older != queue_.end()) {
            queue_.erase(older);
            ++dropped_;
        }
    }
    const std::uint64_t seq = message.Seq;
    queue_.push_back(std::move(message));
    DropOverCapacity();
    return seq;
}

std::vector<Message> MessageBuffer::Take(std::size_t count) {
    std::lock_guard guard(lock_);
    // A count larger than the queue takes everything; zero takes nothing.
    const std::size_t n = std::min(count, queue_.size());
    std::vector<Message> taken(std::make_move_iterator(queue_.begin()),
                               std::make_move_iterator(queue_.begin() + static_cast<long>(n)));
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<long>(n));
    return taken;
}

void MessageBuffer::Return(std::vector<Message> messages) {
    std::lock_guard guard(lock_);
    // Walking backwards while pushing to the front leaves the messages in their original order
    // ahead of everything queued meanwhile.
    for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
        if (it->Retained) {
            // A newer state queued meanwhile wins.
            const bool newer = std::any_of(queue_.begin(), queue_.end(), [&](const Message& m) {
                return m.Retained && m.Topic == it->Topic;
            });
            if (newer) {
                ++dropped_;
                continue;
            }
        }
        queue_.push_front(std::move(*it));
    }
    DropOverCapacity();
}

void MessageBuffer::DropOverCapacity() {
    // The search resumes after each erased message, so the queue is walked once. If only retained
    // messages remain, the queue stays above capacity.
    auto next = queue_.begin();
    while (queue_.size() > capacity_) {
        next = std::find_if(next, queue_.end(), [](const Message& m) { return !m.Retained; });
        if (next == queue_.end()) return;
        next = queue_.erase(next);
        ++dropped_;
    }
}

std::size_t MessageBuffer::Size() const {
    std::lock_guard guard(lock_);
    return queue_.size();
}

std::uint64_t MessageBuffer::Dropped() const {
    std::lock_guard guard(lock_);
    return dropped_;
}

}  // namespace zk::gate

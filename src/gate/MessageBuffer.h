#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace zk::gate {

using Clock = std::chrono::steady_clock;

// One message for the broker.
struct Message {
    std::string Topic;
    std::string Payload;  // a JSON object; Push adds its "seq"
    bool Retained = false;
    std::uint64_t Seq = 0;        // the gateway's number of the message, from 1
    Clock::time_point Sampled{};  // when the reply it carries arrived
};

// The messages on their way to the broker, oldest first, numbered in the
// order they came. Bounded: beyond the capacity the oldest message that is
// not retained is dropped and counted. A retained message (a state) takes
// the place of one still waiting for the same topic, which counts as
// dropped too, so the numbers missing at the receiving end are the count.
// Retained messages are never dropped otherwise. Safe from any thread.
class MessageBuffer {
public:
    explicit MessageBuffer(std::size_t capacity) : capacity_(capacity) {}

    void SetCapacity(std::size_t capacity);

    // Numbers the message, adds "seq" to its payload and queues it; its number.
    std::uint64_t Push(Message message);
    // Up to `count` messages, oldest first, taken out.
    std::vector<Message> Take(std::size_t count);
    // Messages taken but not confirmed, back before all others, in order.
    void Return(std::vector<Message> messages);

    std::size_t Size() const;
    std::uint64_t Dropped() const;

private:
    void DropOverCapacity();

    mutable std::mutex lock_;
    std::deque<Message> queue_;
    std::size_t capacity_;
    std::uint64_t lastSeq_ = 0;
    std::uint64_t dropped_ = 0;
};

}  // namespace zk::gate

// The buffer between the pollers and the broker: while the broker is away it
// keeps the newest messages up to its size, counts every message it lets go,
// and gives the rest back in the order they came.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gate/MessageBuffer.h"

namespace zk::gate {
namespace {

Message Value(const std::string& topic, const std::string& payload = R"({"value":1})") {
    return Message{topic, payload, false, 0, {}};
}
Message State(const std::string& topic, const std::string& payload) {
    return Message{topic, payload, true, 0, {}};
}
std::vector<std::uint64_t> Numbers(const std::vector<Message>& messages) {
    std::vector<std::uint64_t> numbers;
    for (const Message& m : messages) numbers.push_back(m.Seq);
    return numbers;
}

TEST(MessageBuffer, EveryPayloadCarriesItsNumber) {
    MessageBuffer buffer(10);
    buffer.Push(Value("a", R"({"value":1.5,"unit":"V"})"));
    buffer.Push(Value("b", "{}"));
    const std::vector<Message> taken = buffer.Take(10);
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].Payload, R"({"value":1.5,"unit":"V","seq":1})");
    EXPECT_EQ(taken[1].Payload, R"({"seq":2})");
}

TEST(MessageBuffer, BeyondItsSizeTheOldestGoAndAreCounted) {
    MessageBuffer buffer(3);
    for (int i = 0; i < 5; ++i) buffer.Push(Value("v"));
    EXPECT_EQ(buffer.Dropped(), 2u);
    EXPECT_EQ(Numbers(buffer.Take(10)), (std::vector<std::uint64_t>{3, 4, 5}));
}

TEST(MessageBuffer, StatesAreNeverDroppedButANewerStateTakesThePlaceOfOneWaiting) {
    MessageBuffer buffer(2);
    buffer.Push(State("m/online", R"({"online":true})"));   // 1
    buffer.Push(Value("v"));                                // 2
    buffer.Push(State("m/online", R"({"online":false})"));  // 3, in place of 1
    buffer.Push(Value("v"));                                // 4, drops 2
    buffer.Push(Value("v"));                                // 5, drops 4
    EXPECT_EQ(buffer.Dropped(), 3u);
    const std::vector<Message> taken = buffer.Take(10);
    EXPECT_EQ(Numbers(taken), (std::vector<std::uint64_t>{3, 5}));
    EXPECT_EQ(taken[0].Payload, R"({"online":false,"seq":3})");
}

TEST(MessageBuffer, UnconfirmedMessagesGoBackBeforeNewerOnesInOrder) {
    MessageBuffer buffer(4);
    for (int i = 0; i < 3; ++i) buffer.Push(Value("v"));
    std::vector<Message> sent = buffer.Take(3);
    buffer.Push(Value("v"));  // 4, while 1-3 are on their way
    buffer.Push(Value("v"));  // 5
    buffer.Return(std::move(sent));
    // Five for four places: the oldest goes.
    EXPECT_EQ(buffer.Dropped(), 1u);
    EXPECT_EQ(Numbers(buffer.Take(10)), (std::vector<std::uint64_t>{2, 3, 4, 5}));
}

TEST(MessageBuffer, AStateComingBackYieldsToANewerOneOfTheSameTopic) {
    MessageBuffer buffer(10);
    buffer.Push(State("m/online", R"({"online":true})"));  // 1
    std::vector<Message> sent = buffer.Take(1);
    buffer.Push(State("m/online", R"({"online":false})"));  // 2
    buffer.Return(std::move(sent));
    EXPECT_EQ(buffer.Dropped(), 1u);
    EXPECT_EQ(Numbers(buffer.Take(10)), (std::vector<std::uint64_t>{2}));
}

}  // namespace
}  // namespace zk::gate

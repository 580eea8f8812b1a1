// Commands over the broker: only what the allow-list names gets through, and
// every field of a command is checked before anything reaches a module.
#include <gtest/gtest.h>

#include <string>

#include "gate/CommandHandler.h"

namespace zk::gate {
namespace {

// One gateway "gw1" under "plant/hall" with bus "line1" and modules 1 and 2. Only module 1 is on
// the allow-list: output mask 0x9 means bits 0 and 3 (DOUT0, DOUT3) and counter mask 0x1 means
// CNT0. So a well-formed command to module 2 is still refused.
GatewayConfig Config(bool enabled = true) {
    GatewayConfig config;
    config.Id = "gw1";
    config.TopicPrefix = "plant/hall";
    BusConfig bus;
    bus.Id = "line1";
    ModuleConfig one, two;
    one.Address = 1;
    two.Address = 2;
    bus.Modules = {one, two};
    config.Buses = {bus};
    config.Commands.Enabled = enabled;
    config.Commands.Allow = {AllowEntry{"line1", 1, 0x9u, 0x1u}};  // DOUT0, DOUT3, CNT0
    return config;
}

// Built from the same prefix and id as Config, so command topics take the form
// prefix/gw1/bus/address/cmd/....
const Topics kTopics("plant/hall", "gw1");
const std::string kDout = "plant/hall/gw1/line1/1/cmd/dout";
const std::string kCnt0 = "plant/hall/gw1/line1/1/cmd/cnt/0";

TEST(CommandHandler, OutputsOnTheListAreSetAndNoOthers) {
    // 0 is accepted as off just like false, so States has only bit 0 set while Mask has bits 0 and
    // 3. A value of 2, "1" or 1.0 is refused below.
    const CommandCheck check =
        CheckCommand(Config(), kTopics, kDout, R"({"id":"42","outputs":{"0":true,"3":0}})");
    ASSERT_TRUE(check.Accepted) << check.Reason;
    EXPECT_EQ(check.Id, "42");
    // The reply goes to the same module's topic, with "reply" in place of "cmd/dout".
    EXPECT_EQ(check.ReplyTopic, "plant/hall/gw1/line1/1/reply");
    EXPECT_EQ(check.Checked.Kind, CommandKind::Outputs);
    EXPECT_EQ(check.Checked.Address, 1);
    EXPECT_EQ(check.Checked.Mask, 0x9u);
    EXPECT_EQ(check.Checked.States, 0x1u);
    EXPECT_EQ(check.Checked.Text(), "DOUT0=1 DOUT3=0");
}

TEST(CommandHandler, CounterActionsOnTheList) {
    struct Case {
        const char* Payload;
        CounterAction Action;
        std::uint32_t Value;
    };
    // Preset takes any integer from -2147483648 to 4294967295; negative values are stored as their
    // 32-bit two's complement, so -1 and 4294967295 both become 0xFFFFFFFF. One step past either
    // end is refused in the next test.
    const Case cases[] = {
        {R"({"action":"start"})", CounterAction::Start, 0},
        {R"({"action":"stop"})", CounterAction::Stop, 0},
        {R"({"action":"clear"})", CounterAction::Clear, 0},
        {R"({"action":"preset","value":1000})", CounterAction::Preset, 1000},
        {R"({"action":"preset","value":-1})", CounterAction::Preset, 0xFFFFFFFFu},
        {R"({"action":"preset","value":4294967295})", CounterAction::Preset, 0xFFFFFFFFu},
        {R"({"action":"preset","value":-2147483648})", CounterAction::Preset, 0x80000000u},
    };
    for (const Case& c : cases) {
        const CommandCheck check = CheckCommand(Config(), kTopics, kCnt0, c.Payload);
        ASSERT_TRUE(check.Accepted) << c.Payload << ": " << check.Reason;
        EXPECT_EQ(check.Checked.Kind, CommandKind::Counter);
        EXPECT_EQ(check.Checked.Counter, 0u);
        EXPECT_EQ(check.Checked.Action, c.Action) << c.Payload;
        EXPECT_EQ(check.Checked.Value, c.Value) << c.Payload;
    }
}

TEST(CommandHandler, EveryFieldIsCheckedAndARefusalSaysWhy) {
    struct Case {
        std::string Topic;
        std::string Payload;
        const char* Reason;
    };
    const std::string other = "plant/hall/gw1/line1/2/cmd/dout";
    // Each refusal is matched only on a fragment of its reason. Together the cases cover the
    // allow-list, output names (only plain decimal 0 to 31, so "03", "-1" and "32" fail), state
    // types, payload shape, id rules (non-empty text, no control characters, 65 characters
    // refused), the 4 kB size limit, counter actions and every part of the topic.
    const Case cases[] = {
        {kDout, R"({"outputs":{"5":true}})",
         "DOUT5 (modul 1 na sběrnici \"line1\") není na seznamu"},
        {other, R"({"outputs":{"0":true}})",
         "DOUT0 (modul 2 na sběrnici \"line1\") není na seznamu"},
        {"plant/hall/gw1/line1/1/cmd/cnt/1", R"({"action":"clear"})", "CNT1 (modul 1"},
        {kDout, R"({"outputs":{"32":true}})", "výstup \"32\" neexistuje"},
        {kDout, R"({"outputs":{"03":true}})", "výstup \"03\" neexistuje"},
        {kDout, R"({"outputs":{"-1":true}})", "výstup \"-1\" neexistuje"},
        {kDout, R"({"outputs":{"DOUT0":true}})", "výstup \"DOUT0\" neexistuje"},
        {kDout, R"({"outputs":{"0":2}})", "stav výstupu 0 musí být"},
        {kDout, R"({"outputs":{"0":"1"}})", "stav výstupu 0 musí být"},
        {kDout, R"({"outputs":{"0":1.0}})", "stav výstupu 0 musí být"},
        {kDout, R"({"outputs":{}})", "\"outputs\" musí být objekt"},
        {kDout, R"({"outputs":[0,3]})", "\"outputs\" musí být objekt"},
        {kDout, R"({"outputs":{"0":true},"config":{"63":5}})", "neznámý klíč \"config\""},
        {kDout, R"({"id":"x","outputs":{"0":true})", "není platný JSON"},
        {kDout, R"([{"outputs":{"0":true}}])", "musí být objekt JSON"},
        {kDout, R"({"id":7,"outputs":{"0":true}})", "\"id\" musí být text"},
        {kDout, R"({"id":"","outputs":{"0":true}})", "\"id\" musí být text"},
        {kDout, "{\"id\":\"a\\u0007b\",\"outputs\":{\"0\":true}}", "\"id\" musí být text"},
        {kDout, R"({"id":")" + std::string(65, 'x') + R"(","outputs":{"0":true}})",
         "\"id\" musí být text"},
        {kDout, R"({"outputs":{"0":true},"pad":")" + std::string(5000, 'x') + "\"}",
         "delší než 4 kB"},
        {kCnt0, R"({"action":"reset"})", "\"action\" musí být start, stop, clear nebo preset"},
        {kCnt0, R"({"action":"preset"})", "\"value\" musí být celé číslo"},
        {kCnt0, R"({"action":"preset","value":4294967296})", "\"value\" musí být celé číslo"},
        {kCnt0, R"({"action":"preset","value":-2147483649})", "\"value\" musí být celé číslo"},
        {kCnt0, R"({"action":"preset","value":1.5})", "\"value\" musí být celé číslo"},
        {kCnt0, R"({"action":"preset","value":"1000"})", "\"value\" musí být celé číslo"},
        {kCnt0, R"({"action":"start","value":5})", "\"value\" patří jen k akci preset"},
        {"plant/hall/gw1/line1/1/cmd/cnt/2", R"({"action":"start"})", "čítač 2 neexistuje"},
        {"plant/hall/gw1/line1/1/cmd/config", R"({"63":5})", "příkaz \"config\" neexistuje"},
        {"plant/hall/gw1/line1/1/cmd/dout/x", R"({"outputs":{"0":true}})",
         "příkaz \"dout/x\" neexistuje"},
        {"plant/hall/gw1/line9/1/cmd/dout", R"({"outputs":{"0":true}})",
         "sběrnice \"line9\" není v konfiguraci"},
        {"plant/hall/gw1/line1/3/cmd/dout", R"({"outputs":{"0":true}})", "není modul s adresou 3"},
        {"plant/hall/gw1/line1/01/cmd/dout", R"({"outputs":{"0":true}})",
         "není modul s adresou 01"},
    };
    for (const Case& c : cases) {
        const CommandCheck check = CheckCommand(Config(), kTopics, c.Topic, c.Payload);
        // Only the refusal and its reason are checked here; the id and reply topic have tests of
        // their own.
        EXPECT_FALSE(check.Accepted) << c.Payload;
        EXPECT_NE(check.Reason.find(c.Reason), std::string::npos)
            << c.Topic << " " << c.Payload << ": " << check.Reason;
    }
}

TEST(CommandHandler, NothingGetsThroughWhileCommandsAreOff) {
    // With commands switched off the id is still read out, so the refusal can be answered with it.
    const CommandCheck check =
        CheckCommand(Config(false), kTopics, kDout, R"({"id":"7","outputs":{"0":true}})");
    EXPECT_FALSE(check.Accepted);
    EXPECT_EQ(check.Id, "7");
    EXPECT_EQ(check.Reason, "příkazy jsou v konfiguraci vypnuty");
}

TEST(CommandHandler, ARefusalIsAnsweredWithTheIdOnTheModulesReplyTopic) {
    const CommandCheck check =
        CheckCommand(Config(), kTopics, kDout, R"({"id":"a-1","outputs":{"7":true}})");
    ASSERT_FALSE(check.Accepted);
    CommandReply reply;
    reply.Id = check.Id;
    reply.Outcome = CommandOutcome::Refused;
    reply.Text = check.Reason;
    EXPECT_EQ(check.ReplyTopic, "plant/hall/gw1/line1/1/reply");
    const std::string payload = CommandReplyPayload(reply);
    // rfind at position 0 checks a prefix: the reply payload begins with id, outcome and text, in
    // that order, and the text begins with the refused output.
    EXPECT_EQ(payload.rfind(R"({"id":"a-1","outcome":"refused","text":"DOUT7)", 0), 0u) << payload;
}

TEST(CommandHandler, ATopicOfAnotherGatewayGetsNoReply) {
    // A topic under another gateway's id is refused with an empty reply topic, so there is no
    // topic to answer on.
    const CommandCheck check = CheckCommand(Config(), kTopics, "plant/hall/gw2/line1/1/cmd/dout",
                                            R"({"outputs":{"0":1}})");
    EXPECT_FALSE(check.Accepted);
    EXPECT_EQ(check.ReplyTopic, "");
}

}  // namespace
}  // namespace zk::gate

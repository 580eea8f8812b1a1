#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "gate/GatewayConfig.h"
#include "gate/MessageFormat.h"

namespace zk::gate {

// Commands that come over the broker: setting digital outputs, and starting,
// stopping, clearing and presetting a counter. Each one is checked field by
// field and against the allow-list before it reaches its bus; nothing else
// can be written.
//
//   <prefix>/<gateway>/<bus>/<address>/cmd/dout    {"id": "42", "outputs": {"0": true, "3": 0}}
//   <prefix>/<gateway>/<bus>/<address>/cmd/cnt/<n> {"id": "43", "action": "preset", "value": 1000}
//
// "id" (optional, up to 64 printable characters) comes back in the reply on
// <prefix>/<gateway>/<bus>/<address>/reply.

enum class CommandKind { Outputs, Counter };
enum class CounterAction { Start, Stop, Clear, Preset };

struct Command {
    std::string Id;
    std::string Bus;
    std::uint8_t Address = 0;
    CommandKind Kind = CommandKind::Outputs;
    std::uint32_t Mask = 0;    // Outputs: the outputs set
    std::uint32_t States = 0;  //          their new states
    unsigned Counter = 0;
    CounterAction Action = CounterAction::Start;
    std::uint32_t Value = 0;  // Preset; a negative one as its two's complement

    // "DOUT0=1 DOUT3=0", "CNT1 preset 1000"
    std::string Text() const;
};

struct CommandCheck {
    bool Accepted = false;
    Command Checked;         // when accepted
    std::string Reason;      // why not
    std::string Id;          // the message's id, when it had a readable one
    std::string ReplyTopic;  // empty when the topic is none of the gateway's
};

CommandCheck CheckCommand(const GatewayConfig& config, const Topics& topics, std::string_view topic,
                          std::string_view payload);

// How a command ended.
enum class CommandOutcome { Done, Refused, Failed, Mismatch };

struct CommandReply {
    std::string Id;
    std::string What;  // Command::Text(), or empty for a refusal
    CommandOutcome Outcome = CommandOutcome::Done;
    std::optional<std::uint8_t> Code;  // of the exchange that ended it
    std::string Text;                  // its text, or the reason of a refusal
    // What was read back after the write: the counter and whether it runs.
    std::optional<std::uint32_t> ReadBackValue;
    std::optional<bool> ReadBackRunning;
    WallClock::time_point Time{};
};

std::string_view OutcomeName(CommandOutcome outcome);  // "done", "refused", "failed", "mismatch"
std::string CommandReplyPayload(const CommandReply& reply);

}  // namespace zk::gate

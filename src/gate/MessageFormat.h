#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "service/ModuleIo.h"

namespace zk::gate {

using WallClock = std::chrono::system_clock;

// The topics and the JSON payloads of what a gateway publishes.
//
// <prefix>/<gateway>/online                       the gateway (retained; last will)
// <prefix>/<gateway>/dropped                      messages dropped while the broker was away
// <prefix>/<gateway>/<bus>/<address>/online       a module (retained)
// <prefix>/<gateway>/<bus>/<address>/ain/<n>      AINn
// <prefix>/<gateway>/<bus>/<address>/din          DIN0-31
// <prefix>/<gateway>/<bus>/<address>/dout         DOUT0-31 as last written (retained)
// <prefix>/<gateway>/<bus>/<address>/cnt/<n>      CNTn
// <prefix>/<gateway>/<bus>/<address>/status       the status register
// <prefix>/<gateway>/<bus>/<address>/cmd/dout     commands (when enabled)
// <prefix>/<gateway>/<bus>/<address>/cmd/cnt/<n>
// <prefix>/<gateway>/<bus>/<address>/reply        their outcomes
class Topics {
public:
    Topics(std::string prefix, std::string gateway)
        : base_(std::move(prefix) + "/" + std::move(gateway)) {}

    const std::string& Base() const { return base_; }
    std::string Gateway(std::string_view leaf) const { return base_ + "/" + std::string(leaf); }
    std::string Module(std::string_view bus, std::uint8_t address, std::string_view leaf) const;
    // What the gateway subscribes to for commands.
    std::string CommandFilter() const { return base_ + "/+/+/cmd/#"; }

private:
    std::string base_;
};

// How an exchange (or the last one of a reading) ended: the library's code
// and text (its text of success for 0), and when.
struct Outcome {
    std::uint8_t Code = 0;
    std::string Text;
    WallClock::time_point Time{};

    bool Ok() const { return Code == 0; }
};

// "2026-01-05T10:11:12.345Z"
std::string UtcTimeText(WallClock::time_point time);

// Every reading's payload carries "value" (null after a failure, never a
// value then), the code, its text and the time; Push adds "seq".
std::string AnalogPayload(const Outcome& outcome, const AnalogValue& value, std::string_view unit);
std::string MaskPayload(const Outcome& outcome, std::uint32_t mask);  // din, dout
std::string StatusPayload(const Outcome& outcome, std::uint32_t bits);
std::string CounterPayload(const Outcome& outcome, std::uint32_t value, bool running);

struct ModuleIdentityText {
    std::string Model;           // "ZK-4411"
    std::string Version;         // "1.03"
    std::string Identification;  // "ZK-4411  v.1.03"
};
// Online with the module's identity.
std::string ModuleOnlinePayload(const ModuleIdentityText& identity, WallClock::time_point time);
// Offline after the failure that made it so.
std::string ModuleOfflinePayload(const Outcome& failure);
// Offline because the gateway no longer polls it (stopped, or the module left
// the configuration).
std::string ModuleReleasedPayload(std::string_view reason, WallClock::time_point time);
// Which run of a gateway published its online state: a gateway stops when a
// newer run with its id is online on the broker (ids are unique).
struct GatewayInstance {
    std::string Token;    // "host/pid/random"
    std::string Started;  // UTC time text of the start

    // Started later (the token breaks a tie).
    bool NewerThan(const GatewayInstance& other) const {
        return Started != other.Started ? Started > other.Started : Token > other.Token;
    }
};
std::string GatewayOnlinePayload(const GatewayInstance& instance, WallClock::time_point time);
// Offline at a stop.
std::string GatewayOfflinePayload(WallClock::time_point time);
// Offline as the last will, which the broker sends at an unknown time: it
// names the run whose connection ended without a goodbye (also when another
// client took its id).
std::string GatewayWillPayload(const GatewayInstance& instance);
// The run an online payload or a last will names; empty for a stop or any other text.
std::optional<GatewayInstance> InstanceOf(std::string_view payload);
std::string DroppedPayload(std::uint64_t dropped, WallClock::time_point time);

}  // namespace zk::gate

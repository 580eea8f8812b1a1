/*
 * Builds topic strings and the JSON payloads the gateway publishes, using ordered_json so keys
 * keep insertion order, with "value" first and the outcome fields last. Every reading follows one
 * rule: value is null on failure, extra fields appear only on success, and then AddOutcome appends
 * code, text and time. Gateway states carry the run's instance so that InstanceOf can read them
 * back from the broker.
 */
#include "gate/MessageFormat.h"

#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>

#include "protocol/CommandSet.h"

namespace zk::gate {
namespace {

using Json = nlohmann::ordered_json;

std::string Dump(const Json& json) {
    // Compact output; invalid UTF-8 in any string is replaced with U+FFFD instead of throwing, so
    // building a payload never fails on text.
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The outcome's fields after the value's own.
void AddOutcome(Json& json, const Outcome& outcome) {
    json["code"] = outcome.Code;
    json["text"] = outcome.Text;
    json["time"] = UtcTimeText(outcome.Time);
}

}  // namespace

// For example, base "zk/gw1", bus "a", address 5 and leaf "din" give "zk/gw1/a/5/din".
std::string Topics::Module(std::string_view bus, std::uint8_t address,
                           std::string_view leaf) const {
    std::string topic = base_;
    topic += '/';
    topic += bus;
    topic += '/';
    topic += std::to_string(address);
    topic += '/';
    topic += leaf;
    return topic;
}

std::string UtcTimeText(WallClock::time_point time) {
    // Splits whole milliseconds into seconds for gmtime_r and a remainder for the fraction; for
    // example, 1700000000123 ms gives 1700000000 s and ".123".
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch());
    const std::time_t seconds = static_cast<std::time_t>(ms.count() / 1000);
    std::tm utc{};
    // The reentrant form, since payloads are built from more than one thread.
    gmtime_r(&seconds, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(ms.count() % 1000));
    return text;
}

std::string AnalogPayload(const Outcome& outcome, const AnalogValue& value, std::string_view unit) {
    Json json;
    // "decimals" accompanies only a real value.
    json["value"] = outcome.Ok() ? Json(value.Value) : Json(nullptr);
    json["unit"] = unit;
    if (outcome.Ok()) json["decimals"] = value.Decimals;
    AddOutcome(json, outcome);
    return Dump(json);
}

std::string MaskPayload(const Outcome& outcome, std::uint32_t mask) {
    Json json;
    json["value"] = outcome.Ok() ? Json(mask) : Json(nullptr);
    if (outcome.Ok()) json["hex"] = MaskText(mask);
    AddOutcome(json, outcome);
    return Dump(json);
}

std::string StatusPayload(const Outcome& outcome, std::uint32_t bits) {
    Json json;
    json["value"] = outcome.Ok() ? Json(bits) : Json(nullptr);
    if (outcome.Ok()) {
        json["hex"] = MaskText(bits);
        Json named = Json::array();
        // Lists the labels of set bits, skipping any labelled "---"; for example, bits 0b101 list
        // the labels of bits 0 and 2.
        for (unsigned bit = 0; bit < kStatusBitCount; ++bit)
            if ((bits >> bit & 1u) != 0 && StatusBitLabel(bit) != "---")
                named.push_back(StatusBitLabel(bit));
        json["bits"] = named;
    }
    AddOutcome(json, outcome);
    return Dump(json);
}

std::string CounterPayload(const Outcome& outcome, std::uint32_t value, bool running) {
    Json json;
    json["value"] = outcome.Ok() ? Json(value) : Json(nullptr);
    if (outcome.Ok()) json["running"] = running;
    AddOutcome(json, outcome);
    return Dump(json);
}

std::string ModuleOnlinePayload(const ModuleIdentityText& identity, WallClock::time_point time) {
    Json json;
    json["online"] = true;
    json["model"] = identity.Model;
    json["version"] = identity.Version;
    json["identification"] = identity.Identification;
    json["time"] = UtcTimeText(time);
    return Dump(json);
}

// Offline with the failure's code and text.
std::string ModuleOfflinePayload(const Outcome& failure) {
    Json json;
    json["online"] = false;
    AddOutcome(json, failure);
    return Dump(json);
}

// Offline with a free text instead of a code.
std::string ModuleReleasedPayload(std::string_view reason, WallClock::time_point time) {
    Json json;
    json["online"] = false;
    json["text"] = reason;
    json["time"] = UtcTimeText(time);
    return Dump(json);
}

std::string GatewayOnlinePayload(const GatewayInstance& instance, WallClock::time_point time) {
    Json json;
    json["online"] = true;
    json["time"] = UtcTimeText(time);
    json["started"] = instance.Started;
    json["instance"] = instance.Token;
    return Dump(json);
}

// Has neither "started" nor "instance", so InstanceOf yields nothing for it.
std::string GatewayOfflinePayload(WallClock::time_point time) {
    Json json;
    json["online"] = false;
    json["time"] = UtcTimeText(time);
    return Dump(json);
}

// Has no time, since the broker sends it whenever the connection ends.
std::string GatewayWillPayload(const GatewayInstance& instance) {
    Json json;
    json["online"] = false;
    json["started"] = instance.Started;
    json["instance"] = instance.Token;
    return Dump(json);
}

std::optional<GatewayInstance> InstanceOf(std::string_view payload) {
    // Parsing without exceptions gives a discarded value for bad text, which is not an object and
    // so yields nullopt.
    const Json json = Json::parse(payload, nullptr, false);
    if (!json.is_object()) return std::nullopt;
    const auto started = json.find("started");
    const auto token = json.find("instance");
    if (started == json.end() || token == json.end() || !started->is_string() ||
        !token->is_string())
        return std::nullopt;
    return GatewayInstance{token->get<std::string>(), started->get<std::string>()};
}

std::string DroppedPayload(std::uint64_t dropped, WallClock::time_point time) {
    Json json;
    json["dropped"] = dropped;
    json["time"] = UtcTimeText(time);
    return Dump(json);
}

}  // namespace zk::gate

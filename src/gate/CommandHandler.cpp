/*
 * Checks commands that arrive over the broker and renders their replies. CheckCommand splits the
 * topic, takes the id out of the payload first so that every refusal can carry it, then checks in
 * turn whether commands are enabled, the bus, the module, the JSON payload and each field against
 * the allow-list. It fills a Command and sets Accepted only when every check passes. Command::Text
 * gives the readable form that replies echo, and CommandReplyPayload turns a reply into ordered
 * JSON.
 */
#include "gate/CommandHandler.h"

#include <nlohmann/json.hpp>

#include "protocol/CommandSet.h"

namespace zk::gate {
namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

constexpr std::size_t kMaxPayload = 4096;
constexpr std::size_t kMaxId = 64;

// A whole number written plainly: digits only, no sign, no leading zero.
std::optional<unsigned> PlainNumber(std::string_view text, unsigned high) {
    // At most three digits keeps the loop from overflowing before the range check; "0" passes,
    // while "07", "-1" and "1000" do not.
    if (text.empty() || text.size() > 3 || (text.size() > 1 && text[0] == '0')) return std::nullopt;
    unsigned value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    // For example, "31" passes against a high of 31 and "32" does not.
    return value <= high ? std::optional<unsigned>(value) : std::nullopt;
}

bool PrintableId(std::string_view id) {
    // Refuses empty ids, ids over kMaxId bytes and any control character including DEL; bytes
    // above 0x7F pass, so UTF-8 text is accepted.
    if (id.empty() || id.size() > kMaxId) return false;
    for (const char c : id)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    return true;
}

std::string ModuleName(const std::string& bus, unsigned address) {
    return "modul " + std::to_string(address) + " na sběrnici \"" + bus + "\"";
}

struct Parsed {
    std::string Bus;
    std::string Address;
    std::string Leaf;  // "dout" or "cnt/<n>"
};

// <base>/<bus>/<address>/cmd/<leaf>
std::optional<Parsed> SplitTopic(const Topics& topics, std::string_view topic) {
    const std::string base = topics.Base() + "/";
    if (topic.substr(0, base.size()) != base) return std::nullopt;
    std::string_view rest = topic.substr(base.size());
    Parsed parsed;
    // Returns the next level and moves past its slash; once no slash is left the rest becomes
    // empty, so missing levels read as empty strings.
    const auto take = [&rest]() {
        const std::size_t slash = rest.find('/');
        const std::string level(rest.substr(0, slash));
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        return level;
    };
    parsed.Bus = take();
    parsed.Address = take();
    // For "<base>/b1/5/cmd/cnt/1" this gives Bus "b1", Address "5" and Leaf "cnt/1". Leaf keeps
    // any deeper slashes and may be empty, which is refused later as an unknown command.
    if (take() != "cmd") return std::nullopt;
    parsed.Leaf = std::string(rest);
    return parsed;
}

}  // namespace

std::string Command::Text() const {
    if (Kind == CommandKind::Outputs) {
        std::string text;
        // Mask 1001 with States 0001 gives "DOUT0=1 DOUT3=0".
        for (unsigned n = 0; n < kDigitalChannelCount; ++n)
            if ((Mask >> n & 1u) != 0)
                text += (text.empty() ? "" : " ") + ("DOUT" + std::to_string(n)) + "=" +
                        ((States >> n & 1u) != 0 ? "1" : "0");
        return text;
    }
    static constexpr const char* kActions[] = {"start", "stop", "clear", "preset"};
    // Indexed by the enum's value, so kActions must stay in CounterAction's order.
    std::string text = "CNT" + std::to_string(Counter) + " " + kActions[static_cast<int>(Action)];
    if (Action == CounterAction::Preset) text += " " + std::to_string(Value);
    return text;
}

CommandCheck CheckCommand(const GatewayConfig& config, const Topics& topics, std::string_view topic,
                          std::string_view payload) {
    CommandCheck check;
    const auto parsed = SplitTopic(topics, topic);
    if (!parsed) {
        check.Reason = "téma " + std::string(topic) + " není příkazem této brány";
        return check;
    }
    // Set before any later refusal, so refusals about the bus, address or payload still have a
    // reply topic.
    check.ReplyTopic = topics.Base() + "/" + parsed->Bus + "/" + parsed->Address + "/reply";
    const auto refuse = [&check](std::string reason) {
        check.Reason = std::move(reason);
        return check;
    };

    // The id first, so that every refusal can name it.
    const Json json = payload.size() <= kMaxPayload ? Json::parse(payload, nullptr, false)
                                                    : Json(Json::value_t::discarded);
    if (json.is_object()) {
        if (const auto id = json.find("id");
            id != json.end() && id->is_string() && PrintableId(id->get_ref<const std::string&>()))
            check.Id = id->get<std::string>();
    }
    // Disabled commands are refused before the bus or module is looked up.
    if (!config.Commands.Enabled) return refuse("příkazy jsou v konfiguraci vypnuty");

    Command& c = check.Checked;
    c.Id = check.Id;
    c.Bus = parsed->Bus;
    const BusConfig* bus = nullptr;
    for (const BusConfig& b : config.Buses)
        if (b.Id == parsed->Bus) bus = &b;
    if (bus == nullptr) return refuse("sběrnice \"" + parsed->Bus + "\" není v konfiguraci");
    const auto address = PlainNumber(parsed->Address, 255);
    bool configured = false;
    // An address that is not a plain number leaves configured false, so "05" is refused as no such
    // module.
    if (address)
        for (const ModuleConfig& m : bus->Modules) configured = configured || m.Address == *address;
    if (!configured)
        return refuse("na sběrnici \"" + parsed->Bus + "\" není modul s adresou " +
                      parsed->Address);
    // Reaching this line means the address parsed and matched a configured module.
    c.Address = static_cast<std::uint8_t>(*address);

    if (payload.size() > kMaxPayload) return refuse("zpráva je delší než 4 kB");
    if (json.is_discarded()) return refuse("zpráva není platný JSON");
    if (!json.is_object()) return refuse("zpráva musí být objekt JSON");
    // An "id" that is present but was not taken above (not text, empty, too long or with a control
    // character) refuses the command.
    if (const auto id = json.find("id"); id != json.end() && check.Id.empty())
        return refuse("\"id\" musí být text o 1-64 tisknutelných znacích");

    const AllowEntry* allowed = nullptr;
    // When several entries name one module, the last one is used.
    for (const AllowEntry& entry : config.Commands.Allow)
        if (entry.Bus == c.Bus && entry.Address == c.Address) allowed = &entry;
    const std::string module = ModuleName(c.Bus, c.Address);

    if (parsed->Leaf == "dout") {
        c.Kind = CommandKind::Outputs;
        for (const auto& [key, value] : json.items())
            if (key != "id" && key != "outputs") return refuse("neznámý klíč \"" + key + "\"");
        const auto outputs = json.find("outputs");
        if (outputs == json.end() || !outputs->is_object() || outputs->empty())
            return refuse("\"outputs\" musí být objekt výstupů, např. {\"0\": true, \"3\": false}");
        for (const auto& [key, value] : outputs->items()) {
            const auto output = PlainNumber(key, kDigitalChannelCount - 1);
            if (!output) return refuse("výstup \"" + key + "\" neexistuje (0-31)");
            bool on = false;
            if (value.is_boolean()) {
                on = value.get<bool>();
            } else if (value.is_number_integer() && (value == 0 || value == 1)) {
                on = value == 1;
            } else {
                return refuse("stav výstupu " + key + " musí být true, false, 0 nebo 1");
            }
            // Each output is checked on its own; a single output that is not allowed refuses the
            // whole command, so no partial write is sent.
            if (allowed == nullptr || (allowed->Outputs >> *output & 1u) == 0)
                return refuse("DOUT" + key + " (" + module + ") není na seznamu povolených");
            c.Mask |= 1u << *output;
            if (on) c.States |= 1u << *output;
        }
    } else if (parsed->Leaf.rfind("cnt/", 0) == 0) {
        c.Kind = CommandKind::Counter;
        // The text after "cnt/" must be a plain counter number, so "cnt/01" and "cnt/" are
        // refused.
        const auto counter =
            PlainNumber(std::string_view(parsed->Leaf).substr(4), kCounterCount - 1);
        if (!counter) return refuse("čítač " + parsed->Leaf.substr(4) + " neexistuje (0, 1)");
        c.Counter = *counter;
        for (const auto& [key, value] : json.items())
            if (key != "id" && key != "action" && key != "value")
                return refuse("neznámý klíč \"" + key + "\"");
        const auto action = json.find("action");
        static constexpr const char* kActions[] = {"start", "stop", "clear", "preset"};
        bool known = false;
        if (action != json.end() && action->is_string())
            for (int a = 0; a < 4; ++a)
                if (*action == kActions[a]) {
                    c.Action = static_cast<CounterAction>(a);
                    known = true;
                }
        if (!known) return refuse("\"action\" musí být start, stop, clear nebo preset");
        const auto value = json.find("value");
        if (c.Action == CounterAction::Preset) {
            if (value == json.end() || !value->is_number_integer())
                return refuse("\"value\" musí být celé číslo od -2147483648 do 4294967295");
            // Unsigned values up to 0xFFFFFFFF are kept as they are; negative ones down to
            // -2147483648 are cast, so -1 becomes 0xFFFFFFFF.
            if (value->is_number_unsigned()) {
                if (value->get<std::uint64_t>() > 0xFFFFFFFFu)
                    return refuse("\"value\" musí být celé číslo od -2147483648 do 4294967295");
                c.Value = static_cast<std::uint32_t>(value->get<std::uint64_t>());
            } else {
                const std::int64_t v = value->get<std::int64_t>();
                if (v < -2147483648LL || v > 0xFFFFFFFFLL)
                    return refuse("\"value\" musí být celé číslo od -2147483648 do 4294967295");
                c.Value = static_cast<std::uint32_t>(v);
            }
        } else if (value != json.end()) {
            return refuse("\"value\" patří jen k akci preset");
        }
        if (allowed == nullptr || (allowed->Counters >> c.Counter & 1u) == 0)
            return refuse("CNT" + std::to_string(c.Counter) + " (" + module +
                          ") není na seznamu povolených");
    } else {
        return refuse("příkaz \"" + parsed->Leaf + "\" neexistuje (dout, cnt/0, cnt/1)");
    }
    check.Accepted = true;
    return check;
}

std::string_view OutcomeName(CommandOutcome outcome) {
    switch (outcome) {
        case CommandOutcome::Done:
            return "done";
        case CommandOutcome::Refused:
            return "refused";
        case CommandOutcome::Failed:
            return "failed";
        case CommandOutcome::Mismatch:
            return "mismatch";
    }
    // Reached only for a value outside the enum's four.
    return "failed";
}

std::string CommandReplyPayload(const CommandReply& reply) {
    OrderedJson json;
    // An empty id goes out as JSON null.
    json["id"] = reply.Id.empty() ? OrderedJson(nullptr) : OrderedJson(reply.Id);
    if (!reply.What.empty()) json["command"] = reply.What;
    json["outcome"] = OutcomeName(reply.Outcome);
    if (reply.Code) json["code"] = *reply.Code;
    json["text"] = reply.Text;
    // "readBack" appears only when the reply carries a read-back value or running state.
    if (reply.ReadBackValue || reply.ReadBackRunning) {
        OrderedJson back;
        if (reply.ReadBackValue) back["value"] = *reply.ReadBackValue;
        if (reply.ReadBackRunning) back["running"] = *reply.ReadBackRunning;
        json["readBack"] = back;
    }
    json["time"] = UtcTimeText(reply.Time);
    // Compact output; invalid UTF-8 in any text is replaced instead of making dump throw.
    return json.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

}  // namespace zk::gate

/*
 * Builds Home Assistant discovery messages for one module. Every sensor shares one device
 * description and one availability list. A local lambda fills in the common fields, merges each
 * sensor's extra keys and queues one retained message per sensor. Analog inputs take their unit
 * and device class from the range code; counters are marked as running totals.
 */
#include "gate/HomeAssistantDiscovery.h"

#include <nlohmann/json.hpp>

#include "protocol/RangeCode.h"

namespace zk::gate {
namespace {

using Json = nlohmann::ordered_json;

// Turns the JSON "online" flag of a state payload into the words Home Assistant treats by default
// as available and unavailable.
constexpr const char* kAvailable = "{{ 'online' if value_json.online else 'offline' }}";

}  // namespace

std::vector<Message> DiscoveryMessages(const GatewayConfig& config, const BusConfig& bus,
                                       const ModuleConfig& module,
                                       const ModuleIdentityText& identity,
                                       const std::array<std::uint8_t, kAnalogInputCount>& ranges) {
    const Topics topics(config.TopicPrefix, config.Id);
    const std::string address = std::to_string(module.Address);
    // For example, gateway "gw1", bus "a" and address 5 give "zkgate_gw1_a_5", which starts every
    // object id and discovery topic of this module.
    const std::string device = "zkgate_" + config.Id + "_" + bus.Id + "_" + address;
    const std::string deviceName =
        module.Name.empty() ? identity.Model + " " + bus.Id + "/" + address : module.Name;
    Json deviceJson{{"identifiers", Json::array({device})},
                    {"name", deviceName},
                    {"model", identity.Model},
                    {"sw_version", identity.Version},
                    {"via_device", "zkgate_" + config.Id}};
    // Together with availability_mode "all" below, a sensor turns unavailable as soon as either
    // the gateway or the module reports offline.
    Json availability =
        Json::array({Json{{"topic", topics.Gateway("online")}, {"value_template", kAvailable}},
                     Json{{"topic", topics.Module(bus.Id, module.Address, "online")},
                          {"value_template", kAvailable}}});

    std::vector<Message> messages;
    const auto sensor = [&](const std::string& object, const std::string& name,
                            const std::string& leaf, Json extra) {
        Json json{{"name", name},
                  {"unique_id", device + "_" + object},
                  {"object_id", device + "_" + object},
                  {"state_topic", topics.Module(bus.Id, module.Address, leaf)},
                  {"value_template", "{{ value_json.value }}"},
                  {"availability", availability},
                  {"availability_mode", "all"},
                  {"device", deviceJson}};
        // Extra keys come after the common ones and overwrite any with the same key.
        for (auto& [key, value] : extra.items()) json[key] = value;
        Message message;
        // With discovery prefix "ha" and object "ain0", for example, this gives
        // "ha/sensor/zkgate_gw1_a_5_ain0/config".
        message.Topic = config.DiscoveryPrefix + "/sensor/" + device + "_" + object + "/config";
        message.Payload = json.dump();
        // Retained, so Home Assistant finds the sensors again after it restarts.
        message.Retained = true;
        messages.push_back(std::move(message));
    };

    if (module.Group(ValueGroup::Ain).Enabled)
        for (const unsigned input : module.Group(ValueGroup::Ain).Inputs) {
            // The range code is looked up by input number: a current range gives mA and "current",
            // any other gives V and "voltage".
            const bool current = IsCurrentRange(ranges[input]);
            sensor("ain" + std::to_string(input), "AIN" + std::to_string(input),
                   "ain/" + std::to_string(input),
                   Json{{"unit_of_measurement", current ? "mA" : "V"},
                        {"device_class", current ? "current" : "voltage"},
                        {"state_class", "measurement"}});
        }
    if (module.Group(ValueGroup::Din).Enabled) sensor("din", "DIN", "din", Json::object());
    if (module.Group(ValueGroup::Status).Enabled)
        sensor("status", "Status", "status", Json::object());
    // Every counter gets a sensor, not only selected ones.
    if (module.Group(ValueGroup::Cnt).Enabled)
        for (unsigned counter = 0; counter < kCounterCount; ++counter)
            sensor("cnt" + std::to_string(counter), "CNT" + std::to_string(counter),
                   "cnt/" + std::to_string(counter), Json{{"state_class", "total"}});
    return messages;
}

}  // namespace zk::gate

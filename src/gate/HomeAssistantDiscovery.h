#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "gate/GatewayConfig.h"
#include "gate/MessageBuffer.h"
#include "gate/MessageFormat.h"
#include "protocol/CommandSet.h"

namespace zk::gate {

// Home Assistant's MQTT discovery: one retained sensor configuration for each
// value a module is polled for, under <discovery prefix>/sensor/<object>/config,
// so that the values appear there without configuration. Each sensor is
// available while both the gateway and its module are online.
std::vector<Message> DiscoveryMessages(const GatewayConfig& config, const BusConfig& bus,
                                       const ModuleConfig& module,
                                       const ModuleIdentityText& identity,
                                       const std::array<std::uint8_t, kAnalogInputCount>& ranges);

}  // namespace zk::gate

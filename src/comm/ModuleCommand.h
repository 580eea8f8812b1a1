#pragma once

#include <cstdint>

#include "protocol/FrameData.h"
#include "protocol/InterfaceKind.h"

namespace zk {

class DriverLibrary;

inline constexpr std::uint8_t kModbusTrelbusFunction = 69;

// One command exchange with a module over the open driver library.
// In: data holds the request's D1..D5. Out: on status 0 the reply's D1..D5,
// after a failure all 0. With handle 0 nothing is sent and nothing changes.
// The tool's windows and threads exchange through ArbitratedExchange; this
// one takes the connection's turn itself for the few callers that own the
// line alone.
void ModuleCommand(InterfaceKind kind, std::uint32_t handle, std::uint8_t address,
                   std::uint8_t command, std::uint8_t parameter, FrameData& data,
                   std::uint8_t& status, SlotBuffer& reply);
// The same over a library of its own (a gateway's bus), which no other
// thread shares: no turn is taken.
void ModuleCommand(const DriverLibrary& library, InterfaceKind kind, std::uint32_t handle,
                   std::uint8_t address, std::uint8_t command, std::uint8_t parameter,
                   FrameData& data, std::uint8_t& status, SlotBuffer& reply);

// Builds the request slots for the interface's protocol family.
SlotBuffer BuildRequest(InterfaceKind kind, std::uint8_t address, std::uint8_t command,
                        std::uint8_t parameter, const FrameData& data);

}  // namespace zk

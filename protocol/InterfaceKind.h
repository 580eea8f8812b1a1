#pragma once

#include <cstdint>

namespace zk {

// The seven interfaces; the value is the position in the connection window's list.
enum InterfaceKind : std::uint8_t {
    ikCom = 0,
    ikIsaCard = 1,
    ikPciCard = 2,
    ikUsbConverter = 3,
    ikLanConverter = 4,
    ikModbusCom = 5,
    ikPciEuartCard = 6,
};

inline constexpr unsigned kInterfaceKindCount = 7;

inline constexpr bool IsInterfaceKind(unsigned kind) { return kind < kInterfaceKindCount; }

}  // namespace zk

#pragma once

#include <array>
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

inline constexpr std::array<InterfaceKind, kInterfaceKindCount> kInterfaceKinds{
    ikCom, ikIsaCard, ikPciCard, ikUsbConverter, ikLanConverter, ikModbusCom, ikPciEuartCard};

// False for a number that names no interface (a record can hold one, e.g. 7
// after a set-up without an interface).
inline constexpr bool IsInterfaceKind(InterfaceKind kind) { return kind < kInterfaceKindCount; }

}  // namespace zk

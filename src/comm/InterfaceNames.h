#pragma once

#include <optional>
#include <string_view>

#include "protocol/InterfaceKind.h"

namespace zk {

// The interfaces and parities by the names a technician types on a command
// line or in a configuration file.

// "com", "isa", "pci", "usb", "lan", "modbus", "euart" by InterfaceKind; empty
// above 6.
std::string_view InterfaceName(InterfaceKind kind);

// The kind of a name above or of its number "0".."6".
std::optional<InterfaceKind> InterfaceKindOfName(std::string_view name);

// The parity list position (0 even, 1 odd, 2 none) of "suda"/"sudá"/"even",
// "licha"/"lichá"/"odd", "zadna"/"žádná"/"none".
std::optional<int> ParityIndexOfName(std::string_view name);

}  // namespace zk

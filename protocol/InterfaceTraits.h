#pragma once

#include <string_view>

#include "protocol/InterfaceKind.h"

namespace zk {

// How the frames of an interface travel.
enum class ProtocolFamily {
    Trelbus,    // the eight-byte frame as it is
    ModbusRtu,  // the frame tunnelled in Modbus user function 69
};

enum class Transport {
    SerialLine,    // a COM port
    Card,          // a plug-in card or the USB converter (here: a local datagram socket)
    UdpConverter,  // the LAN converter
};

struct InterfaceTraits {
    std::string_view libraryFile;  // "ZKCOM.DLL"
    std::string_view entryPrefix;  // "ZKCOM": entry points are <prefix>_<Entry>
    ProtocolFamily family;
    Transport transport;
};

// The traits of an interface kind 0-6; kind must be valid.
const InterfaceTraits& TraitsOf(InterfaceKind kind);

constexpr bool IsModbusInterface(unsigned kind) { return kind == ikModbusCom; }

// COM port interfaces take a speed and parity; the others have none.
constexpr bool HasLineSpeed(unsigned kind) { return kind == ikCom || kind == ikModbusCom; }

}  // namespace zk

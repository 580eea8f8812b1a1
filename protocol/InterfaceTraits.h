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

// The arguments the library's Init takes (zkdriver.h).
enum class InitCall {
    Slot,      // (handle*, slot0): the first slot of the parameter block
    Plain,     // (handle*)
    LanBlock,  // (handle*, block16, ipAddress), slot 0 of the block cleared
    Block,     // (handle*, block16)
};

struct InterfaceTraits {
    std::string_view LibraryFile;  // "ZKCOM.DLL"
    std::string_view EntryPrefix;  // "ZKCOM": entry points are <prefix>_<Entry>
    ProtocolFamily Family;
    zk::Transport Transport;
    InitCall Init;
};

// The traits of an interface kind 0-6; kind must be valid.
const InterfaceTraits& TraitsOf(InterfaceKind kind);

constexpr bool IsModbusInterface(InterfaceKind kind) { return kind == ikModbusCom; }

// COM port interfaces take a speed and parity; the others have none.
constexpr bool HasLineSpeed(InterfaceKind kind) { return kind == ikCom || kind == ikModbusCom; }

}  // namespace zk

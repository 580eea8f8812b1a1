#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/CalibrationSettings.h"
#include "core/ModuleConfigImage.h"
#include "protocol/InterfaceKind.h"

namespace zk {

// Default IP address of the LAN converter: the module simulator listens there
// out of the box, so a fresh installation connects without typing anything.
inline constexpr const char* kDefaultIpAddress = "127.0.0.1";
inline constexpr const char* kInitialConnectionStatusText =
    "Připojení modulu dosud neinicializováno";

// The one program state record. Texts are UTF-8 inside the program; they are
// converted to Windows-1250 where they cross the driver interface and the
// settings file.
struct TData {
    std::string ReservedText1;
    InterfaceKind InterfaceType = ikCom;
    std::uint8_t ModuleAddress = 1;
    std::uint32_t BaudRate = 9600;
    std::uint8_t Parity = 0;
    std::uint8_t ReservedByte = 0;
    std::uint16_t IsaBaseAddress = 0x300;
    std::uint8_t ComPort = 1;
    std::string IpAddress = kDefaultIpAddress;
    std::uint32_t UdpPort = 5000;
    std::uint32_t UdpTimeout = 2000;
    std::int32_t IpVersion = 4;
    std::int32_t EuartController = 0;
    std::string ConnectionStatusText = kInitialConnectionStatusText;
    std::uint32_t DriverHandle = 0;
    bool Connected = false;
    std::string ModuleName;
    std::string ReservedText2;
    std::array<std::uint32_t, 16> DriverParams{};
    ModuleConfigImage ConfigImage;
    CalibrationSettings Calibration;
};

// Puts the defaults into every field; does nothing for a null record.
void SetDefaults(TData* data);

// True when a window may talk to the module.
inline bool ConnectionUsable(const TData& data) { return data.Connected && data.DriverHandle != 0; }

}  // namespace zk

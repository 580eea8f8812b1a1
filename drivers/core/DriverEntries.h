#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Channel.h"

// What the seven libraries' exported entry points do; each library's export
// file forwards to these.
namespace zkdrv {

// Version 1.03, as the tool it ships with.
inline constexpr std::uint32_t kLibraryVersion = 0x0103;

// Stores the opened channel under a new handle in *handle; *handle is 0 on
// every failure.
std::uint32_t InitWith(std::uint32_t* handle, std::uint32_t opened,
                       std::unique_ptr<Channel> channel);

std::uint32_t InitTrelbusCom(std::uint32_t* handle, std::uint32_t comPort);
std::uint32_t InitModbusCom(std::uint32_t* handle, std::uint32_t comPort);
std::uint32_t InitIsaCard(std::uint32_t* handle, std::uint32_t baseAddress);
std::uint32_t InitCard(std::uint32_t* handle, const std::string& endpointName);
// block16 slot 3: EUART controller 0..3.
std::uint32_t InitEuartCard(std::uint32_t* handle, const std::uint32_t* block16);
// block16 slots 1-3: UDP port, time-out in ms, IP version; the address text
// (Windows-1250, zero-terminated) comes separately.
std::uint32_t InitLanConverter(std::uint32_t* handle, const std::uint32_t* block16,
                               const char* ipAddress);

std::uint32_t SetConfig(std::uint32_t handle, const LineConfig& config);

// Trelbus-2 Send: request slots 0-7 hold the frame; on success reply slots
// 0-3 get D2..D5 and *d1 gets D1. *status is set on every call (when not
// null) and equals the result.
std::uint32_t SendTrelbus(std::uint32_t handle, const std::uint32_t* request,
                          std::uint32_t* reply1024, std::uint32_t* d1, std::uint32_t* status);

// Modbus Send: `count` must be 12 (slave, 69, 0, 8, frame); on success the
// reply without CRC goes one byte per slot into receive1024 and *received is
// its length. *status is set on every call and equals the result.
std::uint32_t SendModbus(std::uint32_t handle, const std::uint32_t* request1024,
                         std::uint32_t count, std::uint32_t* receive1024, std::uint32_t* received,
                         std::uint32_t* status);

// Closes the connection and sets *handle to 0.
std::uint32_t Done(std::uint32_t* handle);

std::uint32_t Error(std::uint32_t code, std::uint32_t* codeText1024);

}  // namespace zkdrv

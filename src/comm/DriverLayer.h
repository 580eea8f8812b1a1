#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "comm/DriverLibrary.h"
#include "core/CodeText.h"
#include "protocol/FrameData.h"
#include "protocol/InterfaceKind.h"

namespace zk {

// The tool's thin layer over the one loaded interface driver library, the
// process-wide DriverLibrary. Codes as there. Every operation takes the
// connection's turn (ExchangeArbiter), so another thread never finds the
// library half loaded or in use.

// File name of the library of an interface ("ZKCOM.DLL", ...); empty above 6.
std::string_view DriverFileName(InterfaceKind kind);

// The only folder the libraries are loaded from, by absolute path. Empty (the
// default) means the folder of the running executable; a relative folder
// loads nothing. A library missing there, or no complete shared object of
// this machine, cannot be loaded (100 + kind).
void SetDriverSearchFolder(std::string folder);
std::string DriverSearchFolder();

// The library the operations below work on. A caller of its own operations
// holds the connection's turn (ConnectionArbiter) for them.
DriverLibrary& ProcessDriverLibrary();

// Loads the interface's library, resolves its seven entry points and calls its
// Init. `ipAddress` (UTF-8) is used by the LAN converter only; the layer keeps
// its Windows-1250 copy while the library is loaded.
std::uint32_t DriverOpen(InterfaceKind kind, std::uint32_t& handle, const DriverParamBlock& block,
                         std::string_view ipAddress = {});

std::uint32_t DriverConfigure(InterfaceKind kind, std::uint32_t handle, std::uint32_t baud,
                              std::uint32_t parityCode, std::uint32_t two,
                              std::uint32_t replyTimeoutMs);

std::uint32_t DriverTransfer(InterfaceKind kind, std::uint32_t handle, const SlotBuffer& request,
                             SlotBuffer& reply, std::uint32_t& d1, std::uint32_t& status);

std::uint32_t DriverClose(InterfaceKind kind, std::uint32_t& handle);

std::uint32_t DriverErrorText(InterfaceKind kind, std::uint32_t code, CodeText& text);

// The text of a code as a UTF-8 string (DriverErrorText + CodesToText).
std::string DriverErrorString(InterfaceKind kind, std::uint32_t code);

// True while a library is loaded (open or loaded but not initialised).
bool DriverLoaded();

// Counts the loads and unloads of the library. A handle taken under one
// generation means nothing under another: another thread that holds a copy
// of the connection checks it before it exchanges (ArbitratedExchange).
std::uint64_t DriverGeneration();

}  // namespace zk

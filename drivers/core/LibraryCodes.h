#pragma once

#include <cstdint>
#include <string>

// Result codes shared by all seven driver libraries (0 = success, 1..99 the
// libraries' own codes) and their Czech texts.
namespace zkdrv {

inline constexpr std::uint32_t kOk = 0;
inline constexpr std::uint32_t kReplyTimeout = 1;
inline constexpr std::uint32_t kChecksumError = 2;
inline constexpr std::uint32_t kForeignReply = 3;
inline constexpr std::uint32_t kShortReply = 4;
inline constexpr std::uint32_t kGarbledReply = 5;
inline constexpr std::uint32_t kExceptionReply = 6;
inline constexpr std::uint32_t kPortOpenFailed = 7;
inline constexpr std::uint32_t kPortSetupFailed = 8;
inline constexpr std::uint32_t kCardNotFound = 9;
// The tool reports an absent entry point as 10 and asks the library for its text.
inline constexpr std::uint32_t kEntryAbsent = 10;
inline constexpr std::uint32_t kUnknownHandle = 11;
inline constexpr std::uint32_t kNotInitialised = 12;
inline constexpr std::uint32_t kInvalidParameter = 13;
inline constexpr std::uint32_t kRuntimeFolderUnsafe = 14;
inline constexpr std::uint32_t kEndpointUnsafe = 15;
inline constexpr std::uint32_t kAddressNotResolved = 16;
inline constexpr std::uint32_t kConnectFailed = 17;
inline constexpr std::uint32_t kSendFailed = 18;
inline constexpr std::uint32_t kReceiveFailed = 19;
inline constexpr std::uint32_t kTooManyConnections = 20;

inline constexpr std::uint32_t kFirstToolCode = 100;

// UTF-8 text of a code; codes without a text of their own get a generic one
// that names the number.
std::string LibraryCodeText(std::uint32_t code);

// Fills `codeText` (1024 slots) from slot 0 with the Windows-1250 text of the
// code, one character per slot, then a 0 slot; slots after it are untouched.
// Returns kInvalidParameter for a null buffer or a code of 100 or more (which
// still gets the generic text), else kOk.
std::uint32_t WriteCodeText(std::uint32_t code, std::uint32_t* codeText);

}  // namespace zkdrv

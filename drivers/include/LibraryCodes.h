#pragma once

#include <cstdint>
#include <string>

// The result codes of the driver libraries and of the tool's layer over them,
// with their Czech texts, shared by the seven libraries, the tool and zkctl:
// 0 is success everywhere, 1..99 are the libraries' own codes, the codes from
// 100 on are the tool's.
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
// Also the tool's code when no library is loaded, or the entry point it needs
// is absent; it then asks the library, if any, for the text.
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

// The tool's codes: 100 + kind when the interface's library cannot be loaded,
// 110 + kind when it lacks one of its entry points.
inline constexpr std::uint32_t kFirstToolCode = 100;
inline constexpr std::uint32_t kLoadFailedBase = 100;
inline constexpr std::uint32_t kBadLibraryBase = 110;

// UTF-8 text of any code: below 100 a library's ("Vypršel časový limit
// odpovědi"; a code without a text of its own gets a generic one that names
// the number), from 100 on the tool's ("chyba inicializace knihovny
// ZKCOM.DLL", "chybná knihovna ZKCOM.DLL", else "neznámý chybový kód").
std::string LibraryCodeText(std::uint32_t code);

// A library's Error entry: fills `codeText` (1024 slots) from slot 0 with the
// Windows-1250 text of the code, one character per slot, then a 0 slot; slots
// after it are untouched. A code from 100 on is none of the library's: it
// gets the generic text that names the number, and the result is
// kInvalidParameter, as for a null buffer; else kOk.
std::uint32_t WriteCodeText(std::uint32_t code, std::uint32_t* codeText);

}  // namespace zkdrv

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/FrameData.h"
#include "protocol/ModuleModel.h"

namespace zk {

class ModuleLink;

// What the three cmdIdentify exchanges bring: the type text (parts 0 and 1,
// eight characters) and the version (part 2, four characters), byte for byte
// as the module sent them (Windows-1250; a code 0 is kept).
struct ModuleIdentity {
    std::string Type;
    std::string Version;

    friend bool operator==(const ModuleIdentity&, const ModuleIdentity&) = default;
};

inline constexpr std::size_t kIdentifyPartSize = 4;

// Appends the four characters of one part's reply (D2, D3, D4, D5).
void AppendIdentifyPart(std::string& text, const FrameData& reply);

// The identification text the tool records: type, " v.", version (UTF-8).
std::string IdentificationText(const ModuleIdentity& identity);

// The identity back from an identification text as the tool records it
// (IdentificationText); empty when the text has no " v." in it.
std::optional<ModuleIdentity> IdentityOfText(std::string_view text);

// The model the type text names; empty for any other text.
std::optional<ModuleModel> ModelOf(const ModuleIdentity& identity);

// A whole identification the tool can count on: eight type and four version
// characters, and a type text that names a known model or is at least
// printable throughout.
bool IsValidIdentity(const ModuleIdentity& identity);

// The model name ("ZK-4411"), else the type text without trailing blanks
// (UTF-8); the version without trailing blanks.
std::string ModelText(const ModuleIdentity& identity);
std::string VersionText(const ModuleIdentity& identity);

struct IdentifyResult {
    std::uint8_t Status = 0;  // 0 when all three parts were answered
    std::string Text;         // the library's text of a failure
    ModuleIdentity Identity;  // the parts answered so far

    bool Ok() const { return Status == 0; }
};

// The three identification exchanges, stopping at the first failure.
IdentifyResult IdentifyModule(ModuleLink& link);

}  // namespace zk

/*
 * Collects, checks and renders the module's identification. IdentifyModule gathers three
 * four-character parts through a ModuleLink into raw Windows-1250 type and version strings. The
 * validity check and the text helpers work on those raw strings, and conversion to or from UTF-8
 * happens only at the text the tool records.
 */
#include "comm/ModuleIdentity.h"

#include <algorithm>

#include "comm/ModuleLink.h"
#include "protocol/CommandSet.h"
#include "protocol/Win1250.h"

namespace zk {
namespace {

// Two identify parts make up the type, so a valid type is 8 bytes.
constexpr std::size_t kTypeSize = 2 * kIdentifyPartSize;
constexpr const char* kVersionSeparator = " v.";

// Printable in Windows-1250: no control character (below 0x20, 0x7F) and none
// of the codes the code page leaves unassigned.
bool Printable(unsigned char c) {
    if (c < 0x20 || c == 0x7F) return false;
    switch (c) {
        case 0x81:
        case 0x83:
        case 0x88:
        case 0x90:
        case 0x98:
            return false;
        default:
            return true;
    }
}

std::string WithoutTrailingBlanks(std::string text) {
    // Spaces and code 0 both count as blanks. The reverse search finds the last other character,
    // and base() turns it into the start of the erase, so "AB \0" becomes "AB" and an all-blank
    // text becomes empty.
    text.erase(
        std::find_if(text.rbegin(), text.rend(), [](char c) { return c != ' ' && c != '\0'; })
            .base(),
        text.end());
    return text;
}

}  // namespace

void AppendIdentifyPart(std::string& text, const FrameData& reply) {
    for (const std::uint8_t code : {reply.D2, reply.D3, reply.D4, reply.D5})
        text += static_cast<char>(code);
}

std::string IdentificationText(const ModuleIdentity& identity) {
    return Win1250ToUtf8(identity.Type + kVersionSeparator + identity.Version);
}

std::optional<ModuleIdentity> IdentityOfText(std::string_view text) {
    // rfind takes the last " v.", so a type text that itself contains " v." still splits at the
    // version.
    const auto separator = text.rfind(kVersionSeparator);
    if (separator == std::string_view::npos) return std::nullopt;
    return ModuleIdentity{
        Utf8ToWin1250(text.substr(0, separator)),
        Utf8ToWin1250(text.substr(separator + std::string_view(kVersionSeparator).size()))};
}

std::optional<ModuleModel> ModelOf(const ModuleIdentity& identity) {
    return ModelOfModuleName(identity.Type);
}

bool IsValidIdentity(const ModuleIdentity& identity) {
    // The sizes are checked before the model lookup, so even a known model name fails when the
    // version has fewer or more than four characters.
    if (identity.Type.size() != kTypeSize || identity.Version.size() != kIdentifyPartSize)
        return false;
    // A known model skips the printable check, so its type text may hold bytes that Printable
    // rejects, such as a code 0.
    if (ModelOf(identity)) return true;
    return std::all_of(identity.Type.begin(), identity.Type.end(),
                       [](char c) { return Printable(static_cast<unsigned char>(c)); });
}

std::string ModelText(const ModuleIdentity& identity) {
    if (const auto model = ModelOf(identity)) return std::string(ModelName(*model));
    return Win1250ToUtf8(WithoutTrailingBlanks(identity.Type));
}

std::string VersionText(const ModuleIdentity& identity) {
    return Win1250ToUtf8(WithoutTrailingBlanks(identity.Version));
}

IdentifyResult IdentifyModule(ModuleLink& link) {
    IdentifyResult result;
    for (std::uint8_t part = 0; part < kIdentifyPartCount; ++part) {
        const ModuleReply reply = link.Identify(part);
        if (!reply.Ok()) {
            result.Status = reply.Status;
            result.Text = reply.Text;
            return result;
        }
        // Parts below 2 go into Type and the rest into Version; each append adds exactly four
        // characters.
        AppendIdentifyPart(part < 2 ? result.Identity.Type : result.Identity.Version, reply.Data);
    }
    return result;
}

}  // namespace zk

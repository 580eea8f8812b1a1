/*
 * Maps result codes to Czech texts. Codes within the library table index it directly, and other
 * codes below 100 get a generic text naming the number. Codes from 100 on are matched against the
 * tool's runs and name the interface kind's library file. WriteCodeText converts the text to
 * Windows-1250 and fills a library Error entry's slot array with it.
 */
#include "LibraryCodes.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "protocol/InterfaceTraits.h"
#include "protocol/Win1250.h"
#include "zkdriver.h"

namespace zkdrv {
namespace {

// The index is the code, so entries must stay in the order of the constants in LibraryCodes.h.
constexpr std::array<std::string_view, 21> kLibraryTexts = {
    "V pořádku",
    "Vypršel časový limit odpovědi",
    "Chybný kontrolní součet odpovědi",
    "Odpověď od jiného modulu",
    "Neúplná odpověď",
    "Nesrozumitelná odpověď",
    "Modul odmítl požadavek (výjimka Modbus)",
    "Port nelze otevřít",
    "Parametry portu nelze nastavit",
    "Karta nenalezena",
    "Funkce knihovny není k dispozici",
    "Neznámé číslo spojení",
    "Spojení není inicializováno",
    "Neplatný parametr",
    "Složka simulátoru není bezpečná",
    "Koncový bod karty není bezpečný",
    "Adresu převodníku nelze přeložit",
    "Spojení s převodníkem nelze navázat",
    "Požadavek nelze odeslat",
    "Chyba při příjmu odpovědi",
    "Příliš mnoho otevřených spojení",
};

// The tool's codes come in runs of one code per interface kind, the text
// followed by the file name of the kind's library.
struct ToolCodeRun {
    std::uint32_t First;
    std::string_view Text;
};
constexpr std::array<ToolCodeRun, 2> kToolCodeRuns{{
    {kLoadFailedBase, "chyba inicializace knihovny "},
    {kBadLibraryBase, "chybná knihovna "},
}};
constexpr std::string_view kUnknownToolCodeText = "neznámý chybový kód";

// Leaves room for the terminating 0 inside the 100 meaningful slots.
constexpr std::size_t kMaxTextLength = 99;

std::string UnknownLibraryCodeText(std::uint32_t code) {
    return "Neznámá chyba knihovny (kód " + std::to_string(code) + ")";
}

}  // namespace

std::string LibraryCodeText(std::uint32_t code) {
    if (code < kLibraryTexts.size()) return std::string(kLibraryTexts[code]);
    if (code < kFirstToolCode) return UnknownLibraryCodeText(code);
    for (const ToolCodeRun& run : kToolCodeRuns) {
        // The runs are checked in order and the first whose range holds the code wins. Testing
        // code >= First first keeps the unsigned subtraction from wrapping.
        if (code >= run.First && code - run.First < zk::kInterfaceKindCount) {
            const auto kind = static_cast<zk::InterfaceKind>(code - run.First);
            return std::string(run.Text) + std::string(zk::TraitsOf(kind).LibraryFile);
        }
    }
    return std::string(kUnknownToolCodeText);
}

std::uint32_t WriteCodeText(std::uint32_t code, std::uint32_t* codeText) {
    if (codeText == nullptr) return kInvalidParameter;
    // A library owns only codes below 100, so any tool code gets the generic numbered text here
    // rather than the tool's own text.
    const bool libraryCode = code < kFirstToolCode;
    const std::string text =
        zk::Utf8ToWin1250(libraryCode ? LibraryCodeText(code) : UnknownLibraryCodeText(code));
    // Both caps keep the terminating 0 inside the buffer. For example, a 120-byte text keeps 99
    // bytes in slots 0..98 and puts the 0 in slot 99.
    const std::size_t length =
        std::min({text.size(), kMaxTextLength, std::size_t{ZK_CODE_TEXT_SLOTS} - 1});
    // The unsigned char cast makes bytes above 127 land as 128..255 rather than as negative
    // values.
    for (std::size_t i = 0; i < length; ++i) codeText[i] = static_cast<unsigned char>(text[i]);
    codeText[length] = 0;
    return libraryCode ? kOk : kInvalidParameter;
}

}  // namespace zkdrv

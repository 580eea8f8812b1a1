/*
 * Maps library result codes to Czech texts and writes them into the caller's slot buffer as
 * Windows-1250 text, one byte per slot.
 */
#include "LibraryCodes.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "protocol/Win1250.h"
#include "zkdriver.h"

namespace zkdrv {
namespace {

// Indexed by code. The 21 entries cover codes 0 to 20 in the order of the header's constants.
constexpr std::array<std::string_view, 21> kTexts = {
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

// Leaves room for the terminating 0 inside the 100 meaningful slots.
constexpr std::size_t kMaxTextLength = 99;

}  // namespace

std::string LibraryCodeText(std::uint32_t code) {
    // Codes of 21 and above get the generic text with the number appended.
    if (code < kTexts.size()) return std::string(kTexts[code]);
    return "Neznámá chyba knihovny (kód " + std::to_string(code) + ")";
}

std::uint32_t WriteCodeText(std::uint32_t code, std::uint32_t* codeText) {
    if (codeText == nullptr) return kInvalidParameter;
    const std::string text = zk::Utf8ToWin1250(LibraryCodeText(code));
    // The length is capped so the terminating 0 fits. A 150-byte text, for example, fills slots 0
    // to 98 and puts 0 in slot 99.
    const std::size_t length =
        std::min({text.size(), kMaxTextLength, std::size_t{ZK_CODE_TEXT_SLOTS} - 1});
    // Going through unsigned char gives bytes of 0x80 and above the slot values 128 to 255 instead
    // of sign-extended ones.
    for (std::size_t i = 0; i < length; ++i) codeText[i] = static_cast<unsigned char>(text[i]);
    codeText[length] = 0;
    return code < kFirstToolCode ? kOk : kInvalidParameter;
}

}  // namespace zkdrv

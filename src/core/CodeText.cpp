/*
 * Converts texts between UTF-8 and the slot array, one Windows-1250 byte per slot. Only slots 0-99
 * are ever touched.
 */
#include "core/CodeText.h"

#include <algorithm>

#include "protocol/Win1250.h"

namespace zk {

std::string CodesToText(const CodeText& buffer) {
    std::string win1250;
    for (std::size_t i = 0; i < kCodeTextMeaningfulSlots; ++i) {
        if (i > 0 && buffer[i] == 0) break;
        // Only the low byte of each slot counts, and a zero slot 0 is skipped, not stored.
        if (buffer[i] != 0) win1250 += static_cast<char>(buffer[i] & 0xFFu);
    }
    return Win1250ToUtf8(win1250);
}

int TextToCodes(std::string_view text, CodeText& buffer) {
    std::fill(buffer.begin(), buffer.begin() + kCodeTextMeaningfulSlots, 0u);
    const std::string win1250 = Utf8ToWin1250(text);
    const std::size_t n = std::min<std::size_t>(win1250.size(), kCodeTextMeaningfulSlots - 1);
    // The text starts at slot 1, so at most 99 bytes fit, in slots 1..99.
    for (std::size_t k = 1; k <= n; ++k) buffer[k] = static_cast<unsigned char>(win1250[k - 1]);
    return 0;
}

}  // namespace zk

#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zk {

// One text of at most 100 characters, one Windows-1250 code per slot: the form
// in which texts cross the driver library interface.
inline constexpr std::size_t kCodeTextSlots = 1024;
inline constexpr std::size_t kCodeTextMeaningfulSlots = 100;
using CodeText = std::array<std::uint32_t, kCodeTextSlots>;

// Slot 0 may be 0 without ending the text; from slot 1 on the first 0 slot ends
// it; slots from 100 on are never read. Returns UTF-8.
std::string CodesToText(const CodeText& buffer);

// Puts the text (UTF-8; at most its first 99 Windows-1250 characters) into
// slots 1..n, slot 0 and every other slot 0..99 become 0. Always returns 0.
int TextToCodes(std::string_view text, CodeText& buffer);

}  // namespace zk

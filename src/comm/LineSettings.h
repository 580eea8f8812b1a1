#pragma once

#include <cstdint>

#include "protocol/BaudCode.h"

namespace zk {

// The speed and parity lists of the connection window, and the values the
// driver library gets for their positions. A position of -1 means no item.

// The speed list's positions are the BaudCodes.
inline constexpr int kBaudListSize = static_cast<int>(kBaudCodeCount);
inline constexpr int kDefaultBaudIndex = kDefaultBaudCode;  // 9600 Bd

// Speed list position -> Bd; any other position -> 9600.
std::uint32_t BaudFromIndex(int index);

// Bd -> speed list position; a speed not in the list -> 4 (9600 Bd).
int IndexFromBaud(std::uint32_t baud);

// Parity list position ("sudá", "lichá", "žádná") -> parity code for
// DriverConfigure (1 even, 2 odd, 0 none); any other position -> 1.
std::uint32_t ParityCode(int index);

// Speed list position -> reply time-out in ms: 1000 at 600 and 1200 Bd,
// 500 otherwise.
std::uint32_t ReplyTimeoutFor(int index);

}  // namespace zk

/*
 * Translates positions in the speed and parity lists into the values the driver gets, falling back
 * to 9600 Bd and parity code 1 for positions outside the lists.
 */
#include "comm/LineSettings.h"

#include "protocol/BaudCode.h"

namespace zk {
std::uint32_t BaudFromIndex(int index) {
    if (index < 0 || index >= kBaudListSize) return 9600;
    return BaudOfCode(static_cast<unsigned>(index));
}

int IndexFromBaud(std::uint32_t baud) {
    const auto code = BaudCodeOf(baud);
    return code ? int{*code} : kDefaultBaudIndex;
}

std::uint32_t ParityCode(int index) {
    switch (index) {
        case 1:
            return 2;
        case 2:
            return 0;
        default:
            return 1;
    }
}

std::uint32_t ReplyTimeoutFor(int index) { return index == 0 || index == 1 ? 1000 : 500; }

}  // namespace zk

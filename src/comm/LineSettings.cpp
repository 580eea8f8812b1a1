#include "comm/LineSettings.h"

#include <array>

namespace zk {
namespace {

constexpr std::array<std::uint32_t, kBaudListSize> kBauds{600,   1200,  2400,  4800,  9600,
                                                          19200, 38400, 57600, 115200};

}  // namespace

std::uint32_t BaudFromIndex(int index) {
    if (index < 0 || index >= kBaudListSize) return 9600;
    return kBauds[static_cast<std::size_t>(index)];
}

int IndexFromBaud(std::uint32_t baud) {
    for (int i = 0; i < kBaudListSize; ++i)
        if (kBauds[static_cast<std::size_t>(i)] == baud) return i;
    return kDefaultBaudIndex;
}

std::uint32_t ParityCode(int index) {
    switch (index) {
        case 1: return 2;
        case 2: return 0;
        default: return 1;
    }
}

std::uint32_t ReplyTimeoutFor(int index) { return index == 0 || index == 1 ? 1000 : 500; }

}  // namespace zk

/*
 * Translates between baud rates and termios speed constants through the BaudCode table, whose code
 * positions index kTermiosSpeeds.
 */
#include "platform/TermiosSpeed.h"

#include <array>

#include "protocol/BaudCode.h"

namespace zkplatform {
namespace {

// Indexed by BaudCode.
constexpr std::array<speed_t, zk::kBaudCodeCount> kTermiosSpeeds{
    B600, B1200, B2400, B4800, B9600, B19200, B38400, B57600, B115200};

}  // namespace

std::optional<speed_t> TermiosSpeedOf(std::uint32_t baud) {
    const auto code = zk::BaudCodeOf(baud);
    if (!code) return std::nullopt;
    return kTermiosSpeeds[*code];
}

std::uint32_t BaudOfTermiosSpeed(speed_t speed) {
    // A linear search over the nine entries; a constant outside the table, such as B300, gives 0.
    for (unsigned code = 0; code < zk::kBaudCodeCount; ++code)
        if (kTermiosSpeeds[code] == speed) return zk::BaudOfCode(code);
    return 0;
}

}  // namespace zkplatform

#pragma once

#include <termios.h>

#include <cstdint>
#include <optional>

namespace zkplatform {

// The termios constant of a speed of the BaudCode table; empty for any other.
std::optional<speed_t> TermiosSpeedOf(std::uint32_t baud);

// The speed of a termios constant; 0 when it is not one of the table.
std::uint32_t BaudOfTermiosSpeed(speed_t speed);

}  // namespace zkplatform

#pragma once

#include <chrono>

namespace zkwire {

// How long the driver libraries wait for a module's reply where the tool
// does not set it.

// Trelbus-2 on a COM port, counted from the start of the request: the module
// may take 100 ms to begin its answer, and request, reply and a reserve of
// ten more characters take 30 character times.
inline constexpr std::chrono::milliseconds kModuleAnswerAllowance{100};
inline constexpr unsigned kSerialExchangeCharacters = 30;
constexpr std::chrono::nanoseconds SerialReplyWait(std::chrono::nanoseconds character) {
    return kModuleAnswerAllowance + kSerialExchangeCharacters * character;
}

// The cards and the USB converter: fixed.
inline constexpr std::chrono::milliseconds kCardReplyWait{1000};

}  // namespace zkwire

#pragma once

#include <cstdint>
#include <span>

#include "protocol/WireFormat.h"

namespace zkdrv {

// kOk when `reply` answers `request` (both Trelbus-2 frames, see
// zk::MatchReply); else kForeignReply.
std::uint32_t CheckTrelbusReply(std::span<const std::uint8_t> request, const zkwire::Frame& reply);

// Copies the request's 8 frame bytes; false when it is not exactly a frame.
bool ToFrame(std::span<const std::uint8_t> bytes, zkwire::Frame& frame);

}  // namespace zkdrv

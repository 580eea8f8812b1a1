#include "TrelbusReply.h"

#include <algorithm>

#include "LibraryCodes.h"

namespace zkdrv {

std::uint32_t CheckTrelbusReply(std::span<const std::uint8_t> request, const zkwire::Frame& reply) {
    if (request.size() < 2 || reply[0] != request[0] || reply[1] != request[1]) return kForeignReply;
    return kOk;
}

bool ToFrame(std::span<const std::uint8_t> bytes, zkwire::Frame& frame) {
    if (bytes.size() != zkwire::kFrameSize) return false;
    std::copy(bytes.begin(), bytes.end(), frame.begin());
    return true;
}

}  // namespace zkdrv

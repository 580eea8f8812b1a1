#include "TrelbusReply.h"

#include <algorithm>

#include "LibraryCodes.h"

namespace zkdrv {

std::uint32_t CheckTrelbusReply(std::span<const std::uint8_t> request, const zkwire::Frame& reply) {
    constexpr std::size_t kEchoed = 3;  // address, command, parameter
    if (request.size() < kEchoed ||
        !std::equal(reply.begin(), reply.begin() + kEchoed, request.begin()))
        return kForeignReply;
    return kOk;
}

bool ToFrame(std::span<const std::uint8_t> bytes, zkwire::Frame& frame) {
    if (bytes.size() != zkwire::kFrameSize) return false;
    std::copy(bytes.begin(), bytes.end(), frame.begin());
    return true;
}

}  // namespace zkdrv

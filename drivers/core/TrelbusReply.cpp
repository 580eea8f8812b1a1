/*
 * Turns a request span into a Trelbus-2 frame and judges a reply against it. A request that is not
 * exactly one frame makes every reply count as foreign.
 */
#include "TrelbusReply.h"

#include <algorithm>

#include "LibraryCodes.h"
#include "protocol/CommandSet.h"

namespace zkdrv {

std::uint32_t CheckTrelbusReply(std::span<const std::uint8_t> request, const zkwire::Frame& reply) {
    zkwire::Frame requested{};
    if (!ToFrame(request, requested)) return kForeignReply;
    return zk::MatchReply(requested, reply) == zk::ReplyMatch::Answers ? kOk : kForeignReply;
}

bool ToFrame(std::span<const std::uint8_t> bytes, zkwire::Frame& frame) {
    if (bytes.size() != zkwire::kFrameSize) return false;
    std::copy(bytes.begin(), bytes.end(), frame.begin());
    return true;
}

}  // namespace zkdrv

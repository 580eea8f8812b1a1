/*
 * Buffers the bytes read from a serial line and cuts complete, checked requests off its front.
 * Feed appends the bytes. Next uses byte 1 to choose the frame size to wait for, then validates
 * the candidate. A bad candidate drops the whole buffer, so framing starts afresh on the next
 * bytes.
 */
#include "SerialFramer.h"

#include <algorithm>

namespace zksim {

void SerialFramer::Feed(std::span<const std::uint8_t> bytes) {
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    // A flood past 256 bytes is dropped entirely, not trimmed.
    if (buffer_.size() > kMaxBuffered) buffer_.clear();
}

std::optional<SerialRequest> SerialFramer::Next() {
    // Byte 1 is needed before the frame size can be chosen.
    if (buffer_.size() < 2) return std::nullopt;
    const bool modbus = buffer_[1] == zkwire::kModbusFunction;
    const std::size_t size = modbus ? zkwire::kModbusFrameSize : zkwire::kSerialFrameSize;
    if (buffer_.size() < size) return std::nullopt;
    const std::span<const std::uint8_t> candidate(buffer_.data(), size);
    SerialRequest request;
    request.Modbus = modbus;
    bool valid = false;
    if (modbus) {
        valid = zkwire::CrcMatches(candidate) && candidate[2] == 0 &&
                candidate[3] == zkwire::kFrameSize;
        if (valid) {
            std::copy_n(candidate.begin() + 4, zkwire::kFrameSize, request.Frame.begin());
            // The tunnelled frame's address is replaced by the Modbus slave byte.
            request.Frame[0] = candidate[0];
        }
    } else if (const auto frame = zkwire::DecodeSerialFrame(candidate)) {
        request.Frame = *frame;
        valid = true;
    }
    if (!valid) {
        // Any bytes queued behind the bad candidate are dropped with it.
        buffer_.clear();
        return std::nullopt;
    }
    // Only the consumed frame is removed, so several requests fed at once come out one per call.
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(size));
    return request;
}

}  // namespace zksim

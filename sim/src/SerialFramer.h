#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "protocol/WireFormat.h"

namespace zksim {

// A request taken off a serial line.
struct SerialRequest {
    bool Modbus = false;
    zkwire::Frame
        Frame{};  // Modbus: the tunnelled frame, its address replaced by the slave address
};

// Splits the byte stream of a line that speaks both protocols into requests.
// Byte 1 tells them apart: 69 is the Modbus function (14-byte request:
// slave, 69, 0, 8, frame, CRC), any other value a Trelbus-2 command (10-byte
// frame with CRC). A candidate with a bad CRC, or a Modbus request whose byte
// count is not 8, is discarded with everything buffered behind it; so is a
// partial frame when the line falls silent.
class SerialFramer {
public:
    void Feed(std::span<const std::uint8_t> bytes);
    std::optional<SerialRequest> Next();
    void Silence() { buffer_.clear(); }
    bool HasPartial() const { return !buffer_.empty(); }
    // How much the next Feed may bring: more is the flood the framer drops.
    std::size_t Room() const { return kMaxBuffered - buffer_.size(); }

private:
    static constexpr std::size_t kMaxBuffered = 256;
    std::vector<std::uint8_t> buffer_;
};

}  // namespace zksim

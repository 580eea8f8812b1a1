/*
 * Encodes and decodes the data bytes of Trelbus-2 frames for each register format, names commands
 * and status bits, and pairs replies with requests. Multi-byte values sit in D2..D5, lowest byte
 * first. Every encoder here leaves D1 at 0, and every decoder reads only D2..D5.
 */
#include "protocol/CommandSet.h"

#include <cmath>

#include "protocol/ValueCodecs.h"

namespace zk {

namespace {
constexpr std::uint8_t ByteOf(std::uint32_t value, unsigned index) {
    return static_cast<std::uint8_t>(value >> (8 * index));
}
}  // namespace

std::string_view CommandName(std::uint8_t command) {
    switch (command) {
        case cmdRead:
            return "cmdRead";
        case cmdWrite:
            return "cmdWrite";
        case cmdReadStatus:
            return "cmdReadStatus";
        case cmdClearStatus:
            return "cmdClearStatus";
        case cmdReadConfig:
            return "cmdReadConfig";
        case cmdWriteConfig:
            return "cmdWriteConfig";
        case cmdIdentify:
            return "cmdIdentify";
        default:
            return {};
    }
}

double ScaledValueOf(const FrameData& data) {
    return DecodeScaledValue(data.D2, data.D3, data.D4, data.D5);
}

FrameData ScaledValueData(double value, unsigned decimals) {
    constexpr double kMaxMagnitude = 8388607.0;  // 2^23 - 1
    // Decimals are cut to the 7 bits that D5 holds before they are used for scaling.
    decimals &= 0x7F;
    double scaled = std::fabs(value) * std::pow(10.0, decimals);
    // For example, -1.5 with 1 decimal scales to 15, giving D2 0x0F, D3 0, D4 0x80 (the sign) and
    // D5 1.
    if (!(scaled < kMaxMagnitude)) scaled = kMaxMagnitude;  // also NaN
    const auto magnitude = static_cast<std::uint32_t>(std::lround(scaled));
    FrameData data;
    data.D2 = ByteOf(magnitude, 0);
    data.D3 = ByteOf(magnitude, 1);
    // Bit 7 of D4 is the sign, so the magnitude keeps 23 bits, which the clamp above guarantees.
    data.D4 = static_cast<std::uint8_t>(ByteOf(magnitude, 2) & 0x7F);
    // A magnitude of zero gets no sign bit, so a negative value that rounds to 0 encodes as plain
    // zero.
    if (value < 0 && magnitude != 0) data.D4 |= 0x80;
    data.D5 = static_cast<std::uint8_t>(decimals);
    return data;
}

std::uint32_t BitMap32Of(const FrameData& data) {
    return PackLong(data.D2, data.D3, data.D4, data.D5);
}

FrameData BitMap32Data(std::uint32_t bits) { return Unsigned32Data(bits); }

std::uint32_t Unsigned32Of(const FrameData& data) {
    return PackLong(data.D2, data.D3, data.D4, data.D5);
}

FrameData Unsigned32Data(std::uint32_t value) {
    return FrameData{0, ByteOf(value, 0), ByteOf(value, 1), ByteOf(value, 2), ByteOf(value, 3)};
}

std::string_view StatusBitLabel(unsigned bit) {
    // Checked first because shifting 1u by 32 or more is undefined.
    if (bit >= kStatusBitCount) return "---";
    // The bit is turned into its mask to match the status constants; bits 0 and 3, for example,
    // fall to the default.
    switch (1u << bit) {
        case statusFn:
            return "FN";
        case statusPrf:
            return "PRF";
        case statusPwr:
            return "PWR";
        case statusRst:
            return "RST";
        case statusErr24:
            return "ERR24";
        default:
            return "---";
    }
}

FrameData ReadConfigData(std::uint16_t address) {
    const auto low = static_cast<std::uint8_t>(address & 0xFF);
    // The low address byte is sent twice, in D2 and D3, while the page travels as the command's
    // parameter; for example, address 7690 (page 30) gives D2 = D3 = 10.
    return FrameData{0, low, low, 0, 0};
}

FrameData WriteConfigData(std::uint16_t address, std::uint8_t value) {
    const auto low = static_cast<std::uint8_t>(address & 0xFF);
    return FrameData{0, low, low, value, value};
}

ReplyMatch MatchReply(const zkwire::Frame& request, const zkwire::Frame& reply) {
    using namespace zkwire;
    // Because the address is compared first, a reply from another module is reported as
    // OtherModule even when its command differs too.
    if (reply[kFrameAddress] != request[kFrameAddress]) return ReplyMatch::OtherModule;
    if (reply[kFrameCommand] != request[kFrameCommand] ||
        reply[kFrameParameter] != request[kFrameParameter])
        return ReplyMatch::OtherRequest;
    const std::uint8_t command = request[kFrameCommand];
    if ((command == cmdReadConfig || command == cmdWriteConfig) &&
        (reply[kFrameD2] != request[kFrameD2] || reply[kFrameD3] != request[kFrameD3]))
        return ReplyMatch::OtherRequest;
    return ReplyMatch::Answers;
}

}  // namespace zk

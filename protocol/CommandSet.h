#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "protocol/FrameData.h"
#include "protocol/WireFormat.h"

namespace zk {

// Command codes.
inline constexpr std::uint8_t cmdRead = 0;
inline constexpr std::uint8_t cmdWrite = 1;
inline constexpr std::uint8_t cmdReadStatus = 100;
inline constexpr std::uint8_t cmdClearStatus = 101;
inline constexpr std::uint8_t cmdReadConfig = 102;
inline constexpr std::uint8_t cmdWriteConfig = 103;
inline constexpr std::uint8_t cmdIdentify = 200;

inline constexpr std::array<std::uint8_t, 7> kCommandCodes{
    cmdRead, cmdWrite, cmdReadStatus, cmdClearStatus, cmdReadConfig, cmdWriteConfig, cmdIdentify};

// "cmdRead", ... by code; empty for a code outside the set.
std::string_view CommandName(std::uint8_t command);

// Registers of cmdRead / cmdWrite. The analog registers are the first of twelve.
inline constexpr std::uint8_t regAinValue = 0;                // 0..11, ScaledValue
inline constexpr std::uint8_t regAinPairValue = 17;           // 17..28, ScaledValue
inline constexpr std::uint8_t regDigitalIo = 64;              // BitMap32
inline constexpr std::uint8_t regCounter0 = 80;               // unsigned 32-bit
inline constexpr std::uint8_t regCounter1 = 81;               // unsigned 32-bit
inline constexpr std::uint8_t regCounterRun = 112;            // D2 bits 0-1
inline constexpr std::uint8_t regCounterClear = 113;          // D2 bits 0-1
inline constexpr std::uint8_t regAinUncalibratedValue = 208;  // 208..219, ScaledValue

inline constexpr unsigned kAnalogInputCount = 12;
inline constexpr unsigned kDigitalChannelCount = 32;  // DIN0-31, DOUT0-31 (BitMap32)
inline constexpr unsigned kCounterCount = 2;          // CNT0, CNT1
inline constexpr unsigned kIdentifyPartCount = 3;

// The pair that register regAinPairValue + row combines ("0-1", "1-2", "2-0", ...).
struct AinPair {
    unsigned First;
    unsigned Second;
};
constexpr AinPair AinPairOfRow(unsigned row) {
    const unsigned base = row / 3 * 3;
    return {row, base + (row % 3 + 1) % 3};
}

// ScaledValue: D2..D4 magnitude (bit 7 of D4 = sign), D5 bits 0-6 decimals.
double ScaledValueOf(const FrameData& data);
constexpr unsigned ScaledDecimalsOf(const FrameData& data) { return data.D5 & 0x7Fu; }
// Encodes round(value * 10^decimals), magnitude clamped to 2^23-1.
FrameData ScaledValueData(double value, unsigned decimals);

// BitMap32: D2 bit b = channel b, ..., D5 bit b = channel 24+b.
std::uint32_t BitMap32Of(const FrameData& data);
FrameData BitMap32Data(std::uint32_t bits);

// regCounterRun and regCounterClear: D2 bit n = CNTn (runs / is cleared),
// D3..D5 = 0.
constexpr std::uint8_t CounterBit(unsigned counter) {
    return static_cast<std::uint8_t>(1u << counter);
}
constexpr std::uint8_t CounterBitsOf(const FrameData& data) { return data.D2 & 3u; }
constexpr FrameData CounterBitsData(std::uint8_t bits) {
    return FrameData{0, static_cast<std::uint8_t>(bits & 3u), 0, 0, 0};
}

// Status register (reply of cmdReadStatus, BitMap32): the bits with a name.
inline constexpr unsigned kStatusBitCount = 32;
inline constexpr std::uint32_t statusFn = 1u << 1;
inline constexpr std::uint32_t statusPrf = 1u << 2;
inline constexpr std::uint32_t statusPwr = 1u << 4;
inline constexpr std::uint32_t statusRst = 1u << 5;
inline constexpr std::uint32_t statusErr24 = 1u << 6;
// The label of status bit 0-31: "FN", "PRF", "PWR", "RST", "ERR24", every
// other bit "---".
std::string_view StatusBitLabel(unsigned bit);

// Unsigned 32-bit value, D2 the lowest byte.
std::uint32_t Unsigned32Of(const FrameData& data);
FrameData Unsigned32Data(std::uint32_t value);

// Configuration memory: page = high byte of the address (the command's
// parameter), the low byte goes in D2 and D3; a written byte in D4 and D5.
constexpr std::uint8_t ConfigPage(std::uint16_t address) {
    return static_cast<std::uint8_t>(address >> 8);
}
FrameData ReadConfigData(std::uint16_t address);
FrameData WriteConfigData(std::uint16_t address, std::uint8_t value);
constexpr std::uint8_t ConfigValueOf(const FrameData& reply) { return reply.D4; }
// The cell of a cmdReadConfig or cmdWriteConfig request (its parameter is the
// page), and the byte a cmdWriteConfig request writes.
constexpr std::uint16_t ConfigAddressOf(std::uint8_t page, const FrameData& request) {
    return static_cast<std::uint16_t>(page << 8 | request.D2);
}
constexpr std::uint8_t WrittenConfigValueOf(const FrameData& request) { return request.D4; }

// Whether a reply frame answers a request frame. A module echoes the
// request's address, command and parameter, and in its replies to
// cmdReadConfig and cmdWriteConfig also the cell (D2, D3): on a serial line,
// where nothing else ties a reply to its request, that tells a late answer to
// an earlier request from the answer to this one.
enum class ReplyMatch {
    Answers,
    OtherModule,   // another module address
    OtherRequest,  // this module, another command, parameter or cell
};
ReplyMatch MatchReply(const zkwire::Frame& request, const zkwire::Frame& reply);

}  // namespace zk

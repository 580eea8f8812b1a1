/*
 * Reads and writes the module's analog inputs, digital I/O, status register and counters over a
 * ModuleLink, one exchange per register, and decodes each reply with the wire helpers. Any failed
 * reply becomes a ServiceResult carrying the reply's status and text. The file also turns a typed
 * range into a range code and checks a range against an input's kind. It converts 32-bit channel
 * masks to text and to four bytes, lowest first.
 */
#include "service/ModuleIo.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "comm/ModuleLink.h"
#include "config/ConfigTransfer.h"
#include "config/RangeLists.h"
#include "protocol/ConfigMap.h"
#include "protocol/RangeCode.h"

namespace zk {
namespace {

// Keeps the reply's status and text. The third field, which ReadAnalogRanges fills with the cell
// it read, stays 0 here.
ServiceResult Failed(ServiceError error, const ModuleReply& reply) {
    return {error, reply.Status, 0, reply.Text};
}

// Strips only spaces at both ends, not tabs, so " 10V st " still matches the list entry "10V st".
std::string Trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return std::string(text);
}

}  // namespace

ServiceResult ReadAnalogRanges(ModuleLink& link,
                               std::array<std::uint8_t, kAnalogInputCount>& ranges) {
    // Stops at the first cell that cannot be read. Entries of `ranges` before it are already
    // overwritten; later ones keep their old values.
    for (unsigned i = 0; i < kAnalogInputCount; ++i) {
        const ConfigByte cell = ReadConfigByte(link, AinRangeCell(i));
        if (cell.Status != 0)
            return {ServiceError::NoReply, cell.Status, AinRangeCell(i), cell.Text};
        ranges[i] = cell.Value;
    }
    return {};
}

// Voltage ranges pass through unchanged. On a current range, 0.01234 A with 5 decimals gives
// places 2, so 12.34 mA. With 2 decimals, places is 0 and 12.34 rounds to 12.
AnalogValue AnalogValueInUnit(double value, unsigned decimals, std::uint8_t rangeCode) {
    if (!IsCurrentRange(rangeCode)) return {value, decimals};
    const unsigned places = decimals > 3 ? decimals - 3 : 0;
    const double scale = std::pow(10.0, places);
    return {std::round(value * 1000 * scale) / scale, places};
}

ServiceResult ReadAnalogInputs(ModuleLink& link, AnalogReading& reading) {
    // Inputs are read in order. The first failure is returned, and later Values and Decimals keep
    // what they held.
    for (unsigned i = 0; i < kAnalogInputCount; ++i)
        if (ServiceResult result = ReadAnalogInput(link, i, reading.Values[i], reading.Decimals[i]);
            !result.Ok())
            return result;
    return {};
}

ServiceResult ReadAnalogInput(ModuleLink& link, unsigned input, double& value, unsigned& decimals) {
    // Input n is read from register regAinValue + n, cast to 8 bits.
    const ModuleReply reply = link.ReadRegister(static_cast<std::uint8_t>(regAinValue + input));
    if (!reply.Ok()) return Failed(ServiceError::NoReply, reply);
    value = ScaledValueOf(reply.Data);
    decimals = ScaledDecimalsOf(reply.Data);
    return {};
}

ServiceResult ReadDigitalInputs(ModuleLink& link, std::uint32_t& bits) {
    const ModuleReply reply = link.ReadRegister(regDigitalIo);
    if (!reply.Ok()) return Failed(ServiceError::NoReply, reply);
    bits = BitMap32Of(reply.Data);
    return {};
}

ServiceResult ReadStatusRegister(ModuleLink& link, std::uint32_t& bits) {
    const ModuleReply reply = link.ReadStatus();
    if (!reply.Ok()) return Failed(ServiceError::NoReply, reply);
    bits = BitMap32Of(reply.Data);
    return {};
}

ServiceResult ReadCounters(ModuleLink& link, CounterReading& reading) {
    // Three exchanges in turn. A failure at the second or third leaves the counters read before it
    // already stored in `reading`.
    ModuleReply reply = link.ReadRegister(regCounter0);
    if (!reply.Ok()) return Failed(ServiceError::NoReply, reply);
    reading.Counter0 = Unsigned32Of(reply.Data);
    reply = link.ReadRegister(regCounter1);
    if (!reply.Ok()) return Failed(ServiceError::NoReply, reply);
    reading.Counter1 = Unsigned32Of(reply.Data);
    reply = link.ReadRegister(regCounterRun);
    if (!reply.Ok()) return Failed(ServiceError::NoReply, reply);
    // Only the two low bits of D2 are kept as the run flags.
    reading.Running = reply.Data.D2 & 0x03u;
    return {};
}

ServiceResult WriteDigitalOutputs(ModuleLink& link, std::uint32_t bits) {
    const ModuleReply reply = link.WriteRegister(regDigitalIo, BitMap32Data(bits));
    return reply.Ok() ? ServiceResult{} : Failed(ServiceError::WriteFailed, reply);
}

ServiceResult SetCountersRunning(ModuleLink& link, std::uint8_t counters, bool run) {
    const ModuleReply state = link.ReadRegister(regCounterRun);
    if (!state.Ok()) return Failed(ServiceError::NoReply, state);
    // Read-modify-write on the two flag bits. Starting counters 0b01 when state is 0b10 writes
    // 0b11. Stopping 0b10 from 0b11 writes 0b01. Higher bits are always masked off.
    const auto running = static_cast<std::uint8_t>(run ? (state.Data.D2 | counters) & 0x03u
                                                       : state.Data.D2 & ~counters & 0x03u);
    const ModuleReply reply = link.WriteRegister(regCounterRun, FrameData{0, running, 0, 0, 0});
    return reply.Ok() ? ServiceResult{} : Failed(ServiceError::WriteFailed, reply);
}

ServiceResult ClearCounters(ModuleLink& link, std::uint8_t counters) {
    const ModuleReply reply = link.WriteRegister(
        regCounterClear, FrameData{0, static_cast<std::uint8_t>(counters & 0x03u), 0, 0, 0});
    return reply.Ok() ? ServiceResult{} : Failed(ServiceError::WriteFailed, reply);
}

ServiceResult PresetCounter(ModuleLink& link, unsigned counter, std::uint32_t value) {
    // Any counter number other than 0 selects counter 1.
    const auto reg = counter == 0 ? regCounter0 : regCounter1;
    const ModuleReply reply = link.WriteRegister(reg, Unsigned32Data(value));
    return reply.Ok() ? ServiceResult{} : Failed(ServiceError::WriteFailed, reply);
}

std::optional<std::uint8_t> RangeCodeOfText(std::string_view text) {
    const std::string wanted = Trimmed(text);
    unsigned code = 0;
    // A whole-text number is taken as a code. "13" gives 13, and "14" gives nullopt without
    // looking at the lists. Text such as "10V" fails the parse and falls through to the list
    // lookups.
    const auto [end, error] = std::from_chars(wanted.data(), wanted.data() + wanted.size(), code);
    if (error == std::errc() && end == wanted.data() + wanted.size() && !wanted.empty())
        return code < kRangeCodeCount ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(code))
                                      : std::nullopt;
    // In the full list the index itself is the code. The per-kind lists below need
    // RangeIndexToCode to turn their index into a code.
    const auto& full = FullRangeList();
    for (std::size_t i = 0; i < full.size(); ++i)
        if (full[i] == wanted) return static_cast<std::uint8_t>(i);
    for (const InputKind kind : {InputKind::Voltage, InputKind::Current}) {
        const auto& list = RangeListOf(kind);
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i] == wanted) return RangeIndexToCode(kind, static_cast<int>(i));
    }
    return std::nullopt;
}

bool RangeFitsInput(std::string_view moduleName, unsigned input, std::uint8_t rangeCode) {
    const InputKind kind = InputKindOf(moduleName, input);
    // A module of unknown model accepts any code below kRangeCodeCount.
    if (kind == InputKind::Unknown) return rangeCode < kRangeCodeCount;
    // A code fits when mapping it to the kind's list index and back returns the same code.
    return RangeIndexToCode(kind, RangeCodeToIndex(kind, rangeCode)) == rangeCode;
}

std::string MaskText(std::uint32_t mask) {
    char text[16];
    // Sixteen bytes hold "0x", eight hex digits and the terminator.
    std::snprintf(text, sizeof text, "0x%08X", mask);
    return text;
}

std::array<std::uint8_t, 4> MaskBytes(std::uint32_t mask) {
    // Lowest byte first: 0x0000000F gives {0x0F, 0, 0, 0}. MaskOf reassembles the same order.
    return {static_cast<std::uint8_t>(mask), static_cast<std::uint8_t>(mask >> 8),
            static_cast<std::uint8_t>(mask >> 16), static_cast<std::uint8_t>(mask >> 24)};
}

std::uint32_t MaskOf(const std::array<std::uint8_t, 4>& bytes) {
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

}  // namespace zk

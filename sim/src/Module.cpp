/*
 * Simulates one module's answer to a request frame. Handle decodes the command and parameter and
 * sends register reads and writes to the analog inputs, digital I/O and counters. It also serves
 * configuration cells and the identification text, then packs the result into a reply frame.
 * Analog readings pass through the calibration block chosen by each input's range cell, so
 * configuration cells and signal state together shape every reading. Status starts with the power
 * and reset bits set and keeps them until a clear-status command.
 */
#include "Module.h"

#include <algorithm>

#include "protocol/CommandSet.h"
#include "protocol/RangeCode.h"

namespace zksim {

namespace {

// Command and parameter are copied from the request and D1 is forced to 0; the data's own D1 is
// dropped.
zkwire::Frame ReplyFrame(const zkwire::Frame& request, std::uint8_t address,
                         const zk::FrameData& data) {
    return {address, request[1], request[2], 0, data.D2, data.D3, data.D4, data.D5};
}

zk::FrameData DataOf(const zkwire::Frame& frame) {
    return {frame[3], frame[4], frame[5], frame[6], frame[7]};
}

// A cell address is the parameter as high byte and D2 as low byte: parameter 0x01 with D2 0x2A
// names cell 0x012A.
std::uint16_t ConfigAddressOf(const zkwire::Frame& request) {
    return static_cast<std::uint16_t>((request[2] << 8) | request[4]);
}

}  // namespace

// Bus address and baud code come from the configuration cells, not from the spec, so they can
// differ from DeclaredAddress. The analog seed is mixed with the declared address, so modules with
// different declared addresses get different seeds.
Module::Module(const ModuleSpec& spec, const ConfigMemory& config, SimClock::time_point powerOn)
    : spec_(spec),
      config_(config),
      busAddress_(config.ReadOrErased(cfgModuleAddress)),
      busBaudCode_(config.ReadOrErased(cfgBaudCode)),
      analog_(spec.Model, spec.Analog, spec.Skew, powerOn, 0x9E3779B97F4A7C15ULL ^ spec.Address),
      digital_(spec.DigitalInputs, config.GroupMask(cfgDoutInitialBase)) {}

// The version is cut or padded with spaces to exactly four characters: "1.2" gives "1.2 ", and
// "1.2.3a" gives "1.2.".
std::string Module::TypeText() const {
    std::string version = spec_.Version.substr(0, 4);
    version.resize(4, ' ');
    return std::string(zk::ModelName(spec_.Model)) + " " + version;
}

zkwire::Frame Module::Handle(const zkwire::Frame& request, SimClock::time_point now,
                             bool refuseConfigWrite) {
    const std::uint8_t command = request[1];
    const std::uint8_t parameter = request[2];
    zk::FrameData reply;
    switch (command) {
        case zk::cmdRead:
            reply = ReadRegister(parameter, now);
            break;
        case zk::cmdWrite:
            WriteRegister(parameter, DataOf(request), now);
            reply = DataOf(request);
            break;
        case zk::cmdReadStatus:
            reply = zk::BitMap32Data(status_);
            break;
        case zk::cmdClearStatus:
            status_ = 0;
            break;
        case zk::cmdReadConfig: {
            const std::uint8_t value = config_.ReadOrErased(ConfigAddressOf(request));
            // The reply echoes D2 and D3 (the cell address's low byte and the next byte) and
            // repeats the cell's value in both D4 and D5.
            reply = {0, request[zkwire::kFrameD2], request[zkwire::kFrameD3], value, value};
            break;
        }
        case zk::cmdWriteConfig:
            // The value to store is D4; the request is echoed whether or not it was stored.
            if (!refuseConfigWrite) config_.Write(ConfigAddressOf(request), request[6]);
            reply = DataOf(request);
            break;
        case zk::cmdIdentify:
            reply = Identify(parameter);
            break;
        default:
            break;
    }
    return ReplyFrame(request, busAddress_, reply);
}

// Part k returns characters 4k to 4k+3 of the type text in D2-D5; a part at or beyond the part
// count gets an empty reply.
zk::FrameData Module::Identify(std::uint8_t part) const {
    if (part >= zk::kIdentifyPartCount) return {};
    const std::string text = TypeText();
    const auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(text[4 * part + i]); };
    return {0, at(0), at(1), at(2), at(3)};
}

// The range code read from the input's cell picks both the raw conversion and the calibration
// block; a code outside the known range codes falls back to block 0 for calibration.
ScaledReading Module::CalibratedInput(unsigned input, SimClock::time_point now) {
    const std::uint8_t range =
        config_.ReadOrErased(static_cast<std::uint16_t>(cfgAinRangeBase + input));
    const double raw = analog_.RawCounts(input, range, now);
    return CalibratedReading(
        raw, ReadCalibrationBlock(config_, input, range < zk::kRangeCodeCount ? range : 0u));
}

zk::FrameData Module::ReadRegister(std::uint8_t reg, SimClock::time_point now) {
    if (reg >= zk::regAinValue && reg < zk::regAinValue + zk::kAnalogInputCount) {
        const ScaledReading reading = CalibratedInput(reg - zk::regAinValue, now);
        return zk::ScaledValueData(reading.Value, reading.Decimals);
    }
    // A pair row names two inputs, and the result is their calibrated difference at the finer
    // precision: 1.25 (2 decimals) minus 0.5 (1 decimal) gives 0.75 at 2 decimals.
    if (reg >= zk::regAinPairValue && reg < zk::regAinPairValue + zk::kAnalogInputCount) {
        const zk::AinPair pair = zk::AinPairOfRow(reg - zk::regAinPairValue);
        const ScaledReading first = CalibratedInput(pair.First, now);
        const ScaledReading second = CalibratedInput(pair.Second, now);
        return zk::ScaledValueData(first.Value - second.Value,
                                   std::max(first.Decimals, second.Decimals));
    }
    if (reg >= zk::regAinUncalibratedValue &&
        reg < zk::regAinUncalibratedValue + zk::kAnalogInputCount) {
        const unsigned input = reg - zk::regAinUncalibratedValue;
        const std::uint8_t range =
            config_.ReadOrErased(static_cast<std::uint16_t>(cfgAinRangeBase + input));
        // Raw counts skip calibration and always report one decimal, but still use the input's
        // range cell.
        return zk::ScaledValueData(analog_.RawCounts(input, range, now), 1);
    }
    switch (reg) {
        case zk::regDigitalIo:
            // Negation masks are read from configuration at each read, so a cell write changes the
            // next reading at once.
            return zk::BitMap32Data(digital_.ReadInputs(config_.GroupMask(cfgDinNegationBase),
                                                        config_.GroupMask(cfgDoutNegationBase)));
        case zk::regCounter0:
            return zk::Unsigned32Data(counters_.Value(0, now));
        case zk::regCounter1:
            return zk::Unsigned32Data(counters_.Value(1, now));
        case zk::regCounterRun:
            return zk::CounterBitsData(counters_.RunBits());
        default:
            return {};
    }
}

void Module::WriteRegister(std::uint8_t reg, const zk::FrameData& data, SimClock::time_point now) {
    switch (reg) {
        case zk::regDigitalIo:
            digital_.WriteOutputs(zk::BitMap32Of(data));
            break;
        case zk::regCounter0:
            counters_.Preset(0, zk::Unsigned32Of(data), now);
            break;
        case zk::regCounter1:
            counters_.Preset(1, zk::Unsigned32Of(data), now);
            break;
        case zk::regCounterRun:
            counters_.SetRunBits(zk::CounterBitsOf(data), now);
            break;
        case zk::regCounterClear:
            counters_.Clear(zk::CounterBitsOf(data), now);
            break;
        default:
            break;
    }
}

}  // namespace zksim

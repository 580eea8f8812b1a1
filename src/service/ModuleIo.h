#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/CommandSet.h"
#include "service/ServiceResult.h"

namespace zk {

class ModuleLink;

// Readings and commands of the module's inputs, outputs, status register and
// counters, one exchange each, and the setting values as a technician types
// them. Failures come back as ServiceResult (NoReply for reads, WriteFailed
// for writes).

struct AnalogReading {
    std::array<double, kAnalogInputCount> Values{};      // V, or A on the current ranges
    std::array<unsigned, kAnalogInputCount> Decimals{};  // places the module reported
};

// An analog value in its range's unit: V, or mA on the current ranges, which
// the module reports in A (times 1000, three places fewer, none below 0),
// rounded to its places.
struct AnalogValue {
    double Value = 0;
    unsigned Decimals = 0;
};
AnalogValue AnalogValueInUnit(double value, unsigned decimals, std::uint8_t rangeCode);

// The range cells 0-11 (the unit of each input's value).
ServiceResult ReadAnalogRanges(ModuleLink& link,
                               std::array<std::uint8_t, kAnalogInputCount>& ranges);
ServiceResult ReadAnalogInputs(ModuleLink& link, AnalogReading& reading);
// One input, as the module reports it (V or A).
ServiceResult ReadAnalogInput(ModuleLink& link, unsigned input, double& value, unsigned& decimals);
ServiceResult ReadDigitalInputs(ModuleLink& link, std::uint32_t& bits);
ServiceResult ReadStatusRegister(ModuleLink& link, std::uint32_t& bits);

struct CounterReading {
    std::uint32_t Counter0 = 0;
    std::uint32_t Counter1 = 0;
    std::uint8_t Running = 0;  // bit 0: CNT0, bit 1: CNT1
};

ServiceResult ReadCounters(ModuleLink& link, CounterReading& reading);

ServiceResult WriteDigitalOutputs(ModuleLink& link, std::uint32_t bits);

// `counters`: bit 0 CNT0, bit 1 CNT1. Starting or stopping reads the run
// state first, so that the other counter keeps its own.
ServiceResult SetCountersRunning(ModuleLink& link, std::uint8_t counters, bool run);
ServiceResult ClearCounters(ModuleLink& link, std::uint8_t counters);
// A negative preset is written as its 32-bit two's complement.
ServiceResult PresetCounter(ModuleLink& link, unsigned counter, std::uint32_t value);

// A range by its text in any of the range lists ("10V st", "+/- 0.5V ss",
// "20 mA st") or by its code 0-13.
std::optional<std::uint8_t> RangeCodeOfText(std::string_view text);

// Whether input `input` of the module named `moduleName` takes the range (a
// module of no known model takes every range).
bool RangeFitsInput(std::string_view moduleName, unsigned input, std::uint8_t rangeCode);

// "0x0000000F"
std::string MaskText(std::uint32_t mask);

// The four bytes of a mask, group 0 (channels 0-7) first, and back.
std::array<std::uint8_t, 4> MaskBytes(std::uint32_t mask);
std::uint32_t MaskOf(const std::array<std::uint8_t, 4>& bytes);

}  // namespace zk

/*
 * Holds a module's configuration memory as a flat byte array, built either as factory contents or
 * from a saved image of exactly kSize bytes. Reads and writes check the address; GroupMask
 * assembles a 32-bit mask from four interleaved group cells.
 */
#include "ConfigMemory.h"

#include <algorithm>

#include "CalibrationBlock.h"
#include "protocol/CommandSet.h"
#include "protocol/RangeCode.h"

namespace zksim {

ConfigMemory ConfigMemory::Factory(Model model, std::uint8_t address, std::uint8_t baudCode) {
    ConfigMemory memory;
    // Starting from all 0xFF leaves every cell the steps below don't touch reading as erased.
    memory.cells_.fill(0xFF);
    for (unsigned input = 0; input < zk::kAnalogInputCount; ++input) {
        memory.cells_[zk::AinRangeCell(input)] = zk::IsCurrentInput(model, input) ? 6 : 0;
        for (unsigned range = 0; range < zk::kRangeCodeCount; ++range) {
            WriteCalibrationBlock(
                memory, input, range,
                CalibrationBlock{0, zk::kCalibrationGainDivisor, zk::kCalibrationGainDivisor,
                                 zk::RangeFactsOf(range)->ExponentCode});
            // The cell right after each block's stored bytes is written as 0 rather than left at
            // 0xFF.
            memory.cells_[CalBlockAddress(input, range) + zk::kCalibrationStoredBytes] = 0;
        }
    }
    for (unsigned group = 0; group < zk::kDigitalGroupCount; ++group) {
        memory.cells_[zk::DigitalGroupCell(cfgDoutInitialBase, group)] = 0;
        memory.cells_[zk::DigitalGroupCell(cfgDinNegationBase, group)] = 255;
        memory.cells_[zk::DigitalGroupCell(cfgDoutNegationBase, group)] = 255;
    }
    memory.cells_[cfgBaudCode] = baudCode;
    memory.cells_[cfgModuleAddress] = address;
    return memory;
}

std::optional<ConfigMemory> ConfigMemory::FromBytes(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != kSize) return std::nullopt;
    ConfigMemory memory;
    std::copy(bytes.begin(), bytes.end(), memory.cells_.begin());
    return memory;
}

std::optional<std::uint8_t> ConfigMemory::Read(std::uint16_t address) const {
    if (address >= kSize) return std::nullopt;
    return cells_[address];
}

bool ConfigMemory::Write(std::uint16_t address, std::uint8_t value) {
    if (address >= kSize) return false;
    cells_[address] = value;
    return true;
}

std::uint8_t ConfigMemory::ReadOrErased(std::uint16_t address) const {
    return Read(address).value_or(0xFF);
}

std::uint32_t ConfigMemory::GroupMask(std::uint16_t base) const {
    std::uint32_t mask = 0;
    for (unsigned group = 0; group < 4; ++group)
        mask |= std::uint32_t{cells_[base + 3 * group]} << (8 * group);
    return mask;
}

}  // namespace zksim

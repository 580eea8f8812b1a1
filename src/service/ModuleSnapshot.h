#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "comm/ModuleIdentity.h"
#include "core/ModuleConfigImage.h"
#include "protocol/CalibrationLayout.h"
#include "protocol/CommandSet.h"
#include "protocol/RangeCode.h"
#include "service/ServiceResult.h"

namespace zk {

class ModuleLink;

// What a backup keeps of a module: its identification, the page-0 cells the
// settings windows edit (ranges, digital masks, speed, address) and bytes 0-6
// of the calibration block of every input and range (byte 7 is the module's).
struct ModuleSnapshot {
    ModuleIdentity Identity;
    ModuleConfigImage Config;
    std::array<std::array<CalibrationBytes, kRangeCodeCount>, kAnalogInputCount> Calibration{};

    friend bool operator==(const ModuleSnapshot&, const ModuleSnapshot&) = default;
};

// Every cell of a snapshot, in the order they are read and written: the
// ranges, the digital masks, the calibration blocks (input by input, range by
// range, byte by byte), then the speed and the address last.
const std::vector<std::uint16_t>& SnapshotCells();

bool IsAddressOrSpeedCell(std::uint16_t address);

// A cell's value in the snapshot; the address must be one of SnapshotCells().
std::uint8_t CellOf(const ModuleSnapshot& snapshot, std::uint16_t address);
void SetCell(ModuleSnapshot& snapshot, std::uint16_t address, std::uint8_t value);

// What a cell holds, in words: "AIN3 rozsah", "negace DIN8-DIN15",
// "kalibrace AIN0 +/- 10V ss, bajt 2", "adresa modulu", "rychlost".
std::string CellName(std::uint16_t address);

// The range's text ("+/- 10V ss"); "kód N" for a code that is no range.
std::string RangeText(unsigned rangeCode);

// How the long transfers report and are stopped.
class TransferObserver {
public:
    virtual ~TransferObserver() = default;
    virtual void Progress(std::size_t /*done*/, std::size_t /*total*/) {}
    // After every exchange (the window lets its events through here): false
    // stops the transfer there.
    virtual bool KeepGoing() { return true; }
};

// One cell written and read back.
ServiceResult WriteCellChecked(ModuleLink& link, std::uint16_t address, std::uint8_t value);

// The identification, then every cell of SnapshotCells(); never writes.
ServiceResult ReadModuleSnapshot(ModuleLink& link, ModuleSnapshot& snapshot,
                                 TransferObserver& observer);

}  // namespace zk

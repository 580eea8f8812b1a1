/*
 * Reads a module's identification and a fixed list of configuration and calibration cells into a
 * ModuleSnapshot, and gives each cell address a place in the snapshot and a name in words.
 * Calibration addresses go into the snapshot's calibration array through PlaceOf, and all other
 * addresses go into the configuration image through ImageElement. Reads and transfers walk the one
 * cell list built by SnapshotCells, so both follow the same order. WriteCellChecked is the
 * verified write: one write, one read back, one comparison.
 */
#include "service/ModuleSnapshot.h"

#include "comm/ModuleLink.h"
#include "config/ConfigTransfer.h"
#include "protocol/ConfigMap.h"

namespace zk {
namespace {

// Each analog input takes 128 bytes of the calibration area, whatever the number of ranges.
constexpr std::size_t kInputHalfPage = 128;
constexpr const char* kMismatchText = "Chyba zápisu dat.";
constexpr const char* kStoppedText = "Zastaveno.";

bool IsCalibrationCell(std::uint16_t address) {
    return address >= kCalibrationAreaStart && address < kCalibrationAreaEnd;
}

struct CalibrationPlace {
    unsigned Input;
    unsigned Range;
    unsigned Byte;
};

// Offset 130 from the area's start gives input 1 and position 2 within that input's 128 bytes.
// That position divided by the block size gives the range, and the remainder gives the byte. Only
// addresses for which IsCalibrationCell holds land inside the snapshot's array.
CalibrationPlace PlaceOf(std::uint16_t address) {
    const unsigned offset = address - kCalibrationAreaStart;
    const unsigned inHalf = offset % kInputHalfPage;
    return {static_cast<unsigned>(offset / kInputHalfPage), inHalf / kCalibrationBlockSize,
            inHalf % kCalibrationBlockSize};
}

// Only the first kCalibrationStoredBytes bytes of each block are listed. The speed and address
// cells are appended after everything else, so any walk over this list reaches them last.
std::vector<std::uint16_t> MakeCellList() {
    std::vector<std::uint16_t> cells;
    for (const auto& item : AnalogRangeTransferList()) cells.push_back(item.Address);
    for (const auto& item : DigitalMaskTransferList()) cells.push_back(item.Address);
    for (unsigned input = 0; input < kAnalogInputCount; ++input)
        for (unsigned range = 0; range < kRangeCodeCount; ++range)
            for (unsigned byte = 0; byte < kCalibrationStoredBytes; ++byte)
                cells.push_back(static_cast<std::uint16_t>(CalBlockAddress(input, range) + byte));
    cells.push_back(cfgBaudCode);
    cells.push_back(cfgModuleAddress);
    return cells;
}

// Group 1 of "DIN" gives "DIN8-DIN15", eight channels per group.
std::string ChannelGroup(const char* kind, unsigned group) {
    return std::string(kind) + std::to_string(8 * group) + "-" + kind +
           std::to_string(8 * group + 7);
}

ServiceResult ExchangeFailure(ServiceError error, const ModuleReply& reply, std::uint16_t cell) {
    return {error, reply.Status, cell, reply.Text};
}

ServiceResult CellFailure(ServiceError error, const ConfigByte& byte, std::uint16_t cell) {
    return {error, byte.Status, cell, byte.Text};
}

}  // namespace

const std::vector<std::uint16_t>& SnapshotCells() {
    static const std::vector<std::uint16_t> cells = MakeCellList();
    return cells;
}

bool IsAddressOrSpeedCell(std::uint16_t address) {
    return address == cfgModuleAddress || address == cfgBaudCode;
}

std::uint8_t CellOf(const ModuleSnapshot& snapshot, std::uint16_t address) {
    if (IsCalibrationCell(address)) {
        const CalibrationPlace place = PlaceOf(address);
        return snapshot.Calibration[place.Input][place.Range][place.Byte];
    }
    // ImageElement is handed a copy because the snapshot is const here. An address with no element
    // reads as 0 instead of failing.
    ModuleConfigImage image = snapshot.Config;
    const std::uint8_t* element = ImageElement(image, address);
    return element != nullptr ? *element : 0;
}

void SetCell(ModuleSnapshot& snapshot, std::uint16_t address, std::uint8_t value) {
    if (IsCalibrationCell(address)) {
        const CalibrationPlace place = PlaceOf(address);
        snapshot.Calibration[place.Input][place.Range][place.Byte] = value;
        return;
    }
    // An address that is neither a calibration cell nor part of the image is ignored without any
    // report.
    if (std::uint8_t* element = ImageElement(snapshot.Config, address)) *element = value;
}

std::string RangeText(unsigned rangeCode) {
    if (const RangeFacts* facts = RangeFactsOf(rangeCode)) return std::string(facts->Text);
    return "kód " + std::to_string(rangeCode);
}

std::string CellName(std::uint16_t address) {
    if (IsCalibrationCell(address)) {
        const CalibrationPlace place = PlaceOf(address);
        return "kalibrace AIN" + std::to_string(place.Input) + " " + RangeText(place.Range) +
               ", bajt " + std::to_string(place.Byte);
    }
    if (address == cfgModuleAddress) return "adresa modulu";
    if (address == cfgBaudCode) return "rychlost";
    if (address < cfgAinRangeBase + kAnalogInputCount)
        return "AIN" + std::to_string(address) + " rozsah";
    for (unsigned group = 0; group < kDigitalGroupCount; ++group) {
        if (address == DigitalGroupCell(cfgDoutInitialBase, group))
            return "počáteční stav " + ChannelGroup("DOUT", group);
        if (address == DigitalGroupCell(cfgDinNegationBase, group))
            return "negace " + ChannelGroup("DIN", group);
        if (address == DigitalGroupCell(cfgDoutNegationBase, group))
            return "negace " + ChannelGroup("DOUT", group);
    }
    return "buňka " + std::to_string(address);
}

ServiceResult WriteCellChecked(ModuleLink& link, std::uint16_t address, std::uint8_t value) {
    // A failed write reports WriteFailed, and a failed read back reports NoReply, both with the
    // library's status and text. A differing value, such as 4 read after writing 5, gives Mismatch
    // with status 0 and the cell.
    const ConfigByte written = WriteConfigByte(link, address, value);
    if (written.Status != 0) return CellFailure(ServiceError::WriteFailed, written, address);
    const ConfigByte readBack = ReadConfigByte(link, address);
    if (readBack.Status != 0) return CellFailure(ServiceError::NoReply, readBack, address);
    if (readBack.Value != value) return {ServiceError::Mismatch, 0, address, kMismatchText};
    return {};
}

ServiceResult ReadModuleSnapshot(ModuleLink& link, ModuleSnapshot& snapshot,
                                 TransferObserver& observer) {
    const std::vector<std::uint16_t>& cells = SnapshotCells();
    // Progress counts identification parts and cells together, one step per exchange.
    const std::size_t total = kIdentifyPartCount + cells.size();
    std::size_t done = 0;
    // Everything goes into this local copy and reaches the caller's snapshot only after every
    // exchange succeeds. A failure or a stop leaves the caller's snapshot as it was.
    ModuleSnapshot read;
    for (std::uint8_t part = 0; part < kIdentifyPartCount; ++part) {
        const ModuleReply reply = link.Identify(part);
        if (!reply.Ok()) return ExchangeFailure(ServiceError::NoReply, reply, 0);
        // Parts 0 and 1 build the type text; later parts build the version.
        AppendIdentifyPart(part < 2 ? read.Identity.Type : read.Identity.Version, reply.Data);
        observer.Progress(++done, total);
        if (!observer.KeepGoing()) return {ServiceError::Stopped, 0, 0, kStoppedText};
    }
    for (const std::uint16_t cell : cells) {
        const ConfigByte byte = ReadConfigByte(link, cell);
        if (byte.Status != 0) return CellFailure(ServiceError::NoReply, byte, cell);
        SetCell(read, cell, byte.Value);
        observer.Progress(++done, total);
        // The stop result names the last cell read.
        if (!observer.KeepGoing()) return {ServiceError::Stopped, 0, cell, kStoppedText};
    }
    snapshot = read;
    return {};
}

}  // namespace zk

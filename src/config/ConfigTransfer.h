#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/ModuleConfigImage.h"

namespace zk {

class ModuleLink;
struct TData;

// One cell of a transfer list: a page-0 configuration address; the image
// element that mirrors it follows from the configuration map.
struct ConfigTransferItem {
    std::uint16_t Address;
};

// The image element that mirrors a page-0 cell; null for a cell the image
// does not hold.
std::uint8_t* ImageElement(ModuleConfigImage& image, std::uint16_t address);

// The transfer lists of the three settings windows.
std::span<const ConfigTransferItem> AddressBaudTransferList();  // 63, 62
std::span<const ConfigTransferItem> AnalogRangeTransferList();  // 0-11
std::span<const ConfigTransferItem> DigitalMaskTransferList();  // 32, 35, ..., 43

// What a transfer shows while it runs: a status text painted at once, one
// pass over pending window events, a sleep.
class TransferHost {
public:
    virtual ~TransferHost() = default;
    virtual void ShowTransferStatus(const std::string& text) = 0;
    virtual void ProcessPendingEvents() = 0;
    virtual void Sleep(unsigned milliseconds) = 0;
};

struct ConfigByte {
    std::uint8_t Status = 0;
    std::uint8_t Value = 0;
    std::string Text;  // the library's text after a failure
};

// One cell per exchange, with the page of the address.
ConfigByte ReadConfigByte(ModuleLink& link, std::uint16_t address);
ConfigByte WriteConfigByte(ModuleLink& link, std::uint16_t address, std::uint8_t value);

// "n x 100 / N" in integers.
unsigned TransferPercentage(std::size_t done, std::size_t total);

// Reads every listed cell into the image, stopping at the first failure (the
// cells read before it are kept). Does nothing without a usable connection.
// True when every cell was read.
bool ReadConfiguration(const TData* data, ModuleLink& link,
                       std::span<const ConfigTransferItem> list, ModuleConfigImage& image,
                       TransferHost& host);

// Writes every listed cell from a copy of the image taken at the start, each
// read back and compared; stops at the first failure or difference. Does
// nothing without a usable connection. True when every cell was written.
bool WriteConfiguration(const TData* data, ModuleLink& link,
                        std::span<const ConfigTransferItem> list, const ModuleConfigImage& image,
                        TransferHost& host);

}  // namespace zk

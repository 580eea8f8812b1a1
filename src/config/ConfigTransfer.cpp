/*
 * Moves the module's page-0 configuration cells between the module and a ModuleConfigImage, one
 * cell per exchange, following fixed address lists. ImageElement ties each listed address to the
 * image byte that mirrors it: reads store into that byte, and writes take their value from it. A
 * read stops at the first failed exchange. A write reads each cell back and stops at the first
 * failed exchange or differing value. After each cell the host shows progress, processes pending
 * events once and sleeps; nothing starts unless the data pointer is non-null and ConnectionUsable
 * accepts it.
 */
#include "config/ConfigTransfer.h"

#include <array>

#include "comm/ModuleLink.h"
#include "core/TData.h"
#include "protocol/CommandSet.h"
#include "protocol/ConfigMap.h"

namespace zk {
namespace {

// Sleep of each pause in milliseconds; a read pauses once per cell, a write twice.
constexpr unsigned kPauseMs = 1;

// Module address first, then the baud code.
constexpr std::array<ConfigTransferItem, 2> kAddressBaudList{{{cfgModuleAddress}, {cfgBaudCode}}};

// One item per analog input, in input order.
constexpr std::array<ConfigTransferItem, kAnalogInputCount> kAnalogRangeList = [] {
    std::array<ConfigTransferItem, kAnalogInputCount> list{};
    for (unsigned i = 0; i < list.size(); ++i) list[i] = {AinRangeCell(i)};
    return list;
}();

// Initial states, then DIN negations, then DOUT negations, each by group.
constexpr std::array<ConfigTransferItem, 3 * kDigitalGroupCount> kDigitalMaskList = [] {
    std::array<ConfigTransferItem, 3 * kDigitalGroupCount> list{};
    const std::uint16_t bases[] = {cfgDoutInitialBase, cfgDinNegationBase, cfgDoutNegationBase};
    unsigned n = 0;
    // n runs across all three bases, so each base fills one consecutive run of the list.
    for (std::uint16_t base : bases)
        for (unsigned group = 0; group < kDigitalGroupCount; ++group)
            list[n++] = {DigitalGroupCell(base, group)};
    return list;
}();

std::string ReadingText(unsigned percent) {
    return " Probíhá čtení konfigurace z modulu (" + std::to_string(percent) + " %)";
}

std::string WritingText(unsigned percent) {
    return " Probíhá zápis konfigurace do modulu (" + std::to_string(percent) + " %)";
}

// Letting pending events run keeps the window live during a transfer, and it is also why those
// events can reach the image while the transfer is still going.
void Pause(TransferHost& host) {
    host.ProcessPendingEvents();
    host.Sleep(kPauseMs);
}

}  // namespace

// Tries the address cell, the baud cell, the range block and then each digital group of the three
// bases, returning the first match. Any other address gives null: a read then drops the value and
// a write sends 0.
std::uint8_t* ImageElement(ModuleConfigImage& image, std::uint16_t address) {
    if (address == cfgModuleAddress) return &image.Address;
    if (address == cfgBaudCode) return &image.BaudCode;
    // The block is as long as InputRange, 12 cells: cfgAinRangeBase + 3 maps to InputRange[3].
    if (address >= cfgAinRangeBase && address < cfgAinRangeBase + image.InputRange.size())
        return &image.InputRange[address - cfgAinRangeBase];
    for (unsigned group = 0; group < kDigitalGroupCount; ++group) {
        if (address == DigitalGroupCell(cfgDoutInitialBase, group))
            return &image.DoutInitialState[group];
        if (address == DigitalGroupCell(cfgDinNegationBase, group))
            return &image.DinNegation[group];
        if (address == DigitalGroupCell(cfgDoutNegationBase, group))
            return &image.DoutNegation[group];
    }
    return nullptr;
}

std::span<const ConfigTransferItem> AddressBaudTransferList() { return kAddressBaudList; }
std::span<const ConfigTransferItem> AnalogRangeTransferList() { return kAnalogRangeList; }
std::span<const ConfigTransferItem> DigitalMaskTransferList() { return kDigitalMaskList; }

// Value is taken from the reply data only when the reply is Ok; otherwise it stays 0, and Status
// and Text carry the failure.
ConfigByte ReadConfigByte(ModuleLink& link, std::uint16_t address) {
    const ModuleReply reply = link.ReadCell(address);
    return {reply.Status, reply.Ok() ? ConfigValueOf(reply.Data) : std::uint8_t{0}, reply.Text};
}

// Value is always 0 here; callers look only at Status.
ConfigByte WriteConfigByte(ModuleLink& link, std::uint16_t address, std::uint8_t value) {
    const ModuleReply reply = link.WriteCell(address, value);
    return {reply.Status, 0, reply.Text};
}

// Integer division rounds down (1 of 3 -> 33, 3 of 3 -> 100). An empty list reports 100 instead of
// dividing by zero.
unsigned TransferPercentage(std::size_t done, std::size_t total) {
    return total == 0 ? 100u : static_cast<unsigned>(done * 100 / total);
}

bool ReadConfiguration(const TData* data, ModuleLink& link,
                       std::span<const ConfigTransferItem> list, ModuleConfigImage& image,
                       TransferHost& host) {
    // A refused start shows no status text.
    if (data == nullptr || !ConnectionUsable(*data)) return false;
    host.ShowTransferStatus(ReadingText(0));
    // n counts from 1 so that the progress shown after a cell includes it; the last cell gives 100
    // %.
    for (std::size_t n = 1; n <= list.size(); ++n) {
        const std::uint16_t address = list[n - 1].Address;
        const ConfigByte cell = ReadConfigByte(link, address);
        // The cells read before the failure stay in the image.
        if (cell.Status != 0) {
            host.ShowTransferStatus(" " + cell.Text);
            return false;
        }
        // A cell with no image element is read but its value is dropped.
        if (std::uint8_t* element = ImageElement(image, address)) *element = cell.Value;
        host.ShowTransferStatus(ReadingText(TransferPercentage(n, list.size())));
        Pause(host);
    }
    host.ShowTransferStatus(" Konfigurace přečtena.");
    return true;
}

bool WriteConfiguration(const TData* data, ModuleLink& link,
                        std::span<const ConfigTransferItem> list, const ModuleConfigImage& image,
                        TransferHost& host) {
    if (data == nullptr || !ConnectionUsable(*data)) return false;
    // Handlers nested in the pauses may change the window's image; the write
    // goes on with the values it started with.
    ModuleConfigImage values = image;
    host.ShowTransferStatus(WritingText(0));
    for (std::size_t n = 1; n <= list.size(); ++n) {
        const std::uint16_t address = list[n - 1].Address;
        const std::uint8_t* element = ImageElement(values, address);
        // A listed address with no image element is written as 0.
        const std::uint8_t value = element != nullptr ? *element : 0;
        const ConfigByte written = WriteConfigByte(link, address, value);
        if (written.Status != 0) {
            host.ShowTransferStatus(" " + written.Text);
            return false;
        }
        // The pause sits between the write and its read-back.
        Pause(host);
        const ConfigByte readBack = ReadConfigByte(link, address);
        if (readBack.Status != 0) {
            host.ShowTransferStatus(" " + readBack.Text);
            return false;
        }
        // The differing cell stays as the module now holds it, and the cells written before it
        // stay written.
        if (readBack.Value != value) {
            host.ShowTransferStatus(" Chyba zápisu dat.");
            return false;
        }
        host.ShowTransferStatus(WritingText(TransferPercentage(n, list.size())));
        Pause(host);
    }
    host.ShowTransferStatus(" Konfigurace zapsána.");
    return true;
}

}  // namespace zk

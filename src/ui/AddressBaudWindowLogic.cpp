#include "ui/AddressBaudWindowLogic.h"

#include "core/NumberText.h"
#include "protocol/BaudCode.h"

namespace zk {
namespace {

// The list offers the codes from 2400 Bd up; 600 and 1200 Bd have no item.
constexpr unsigned kFirstListedBaudCode = 2;

}  // namespace

std::optional<std::int32_t> ParseByteInRange(std::string_view text, std::int32_t low,
                                             std::int32_t high) {
    const auto value = ParseInteger(text);
    if (!value || *value < low || *value > high) return std::nullopt;
    return value;
}

AddressBaudWindowLogic::AddressBaudWindowLogic(WindowHost& host, TData* data)
    : SettingsWindowLogic(host, data, AddressBaudTransferList()) {
    for (unsigned code = kFirstListedBaudCode; code < kBaudCodeCount; ++code)
        state_.ComboBox1Items.push_back(std::to_string(BaudOfCode(code)) + " Bd");
}

void AddressBaudWindowLogic::ZapisOkno(const ModuleConfigImage& image) {
    state_.Edit1Text = std::to_string(image.Address);
    const bool listed = image.BaudCode >= kFirstListedBaudCode && image.BaudCode < kBaudCodeCount;
    state_.ComboBox1Index = listed ? image.BaudCode - static_cast<int>(kFirstListedBaudCode) : -1;
}

std::string AddressBaudWindowLogic::ControlsToImage(ModuleConfigImage& image) {
    const auto address = ParseByteInRange(state_.Edit1Text);
    if (!address) return kAddressMessage;
    image.Address = static_cast<std::uint8_t>(*address);
    // Nothing selected (a module at 600 or 1200 Bd): refused rather than
    // taken as a speed the user never chose.
    const int position = state_.ComboBox1Index;
    if (position < 0 || position >= static_cast<int>(state_.ComboBox1Items.size()))
        return kBaudMessage;
    image.BaudCode = static_cast<std::uint8_t>(position + static_cast<int>(kFirstListedBaudCode));
    return {};
}

}  // namespace zk

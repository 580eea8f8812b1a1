/*
 * Each box maps to one bit in one of three byte masks of the configuration image. The box index
 * divided by the channel count picks the mask, and the remainder is the channel. The channel's
 * byte is channel / 8 and its bit is channel % 8.
 */
#include "ui/DigitalSettingsWindowLogic.h"

namespace zk {
namespace {

// The mask of each group of 32 boxes, in box order.
using Mask = std::array<std::uint8_t, 4>;
// The member order matches the box groups: box / kDigitalChannelCount is 0 for the first group, 1
// for the second and 2 for the third.
constexpr Mask ModuleConfigImage::*kGroupMasks[] = {&ModuleConfigImage::DinNegation,
                                                    &ModuleConfigImage::DoutNegation,
                                                    &ModuleConfigImage::DoutInitialState};

}  // namespace

DigitalSettingsWindowLogic::DigitalSettingsWindowLogic(WindowHost& host, TData* data)
    : SettingsWindowLogic(host, data, DigitalMaskTransferList()) {
    for (unsigned box = 0; box < kDigitalSettingsBoxCount; ++box) {
        const unsigned channel = box % kDigitalChannelCount;
        state_.CheckBoxCaptions[box] =
            (box < kDigitalChannelCount ? "DIN" : "DOUT") + std::to_string(channel);
    }
}

void DigitalSettingsWindowLogic::ZapisOkno(const ModuleConfigImage& image) {
    for (unsigned box = 0; box < kDigitalSettingsBoxCount; ++box) {
        const Mask& mask = image.*kGroupMasks[box / kDigitalChannelCount];
        const unsigned channel = box % kDigitalChannelCount;
        // Example with 32 channels: box 45 is group 1 (DoutNegation) and channel 13, so byte 1,
        // bit 5.
        state_.CheckBoxChecked[box] = (mask[channel / 8] >> (channel % 8) & 1u) != 0;
    }
}

std::string DigitalSettingsWindowLogic::ControlsToImage(ModuleConfigImage& image) {
    // All three masks are zeroed first, so an unticked box leaves a 0 bit. Other image fields keep
    // what they held.
    for (Mask ModuleConfigImage::*member : kGroupMasks) (image.*member).fill(0);
    for (unsigned box = 0; box < kDigitalSettingsBoxCount; ++box) {
        if (!state_.CheckBoxChecked[box]) continue;
        Mask& mask = image.*kGroupMasks[box / kDigitalChannelCount];
        const unsigned channel = box % kDigitalChannelCount;
        mask[channel / 8] = static_cast<std::uint8_t>(mask[channel / 8] | 1u << (channel % 8));
    }
    // Every combination of boxes is accepted, so the result is always empty.
    return {};
}

}  // namespace zk

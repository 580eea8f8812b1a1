/*
 * Maps the twelve analog range cells to and from the module's configuration image. Every box
 * starts with the full range list. PrepareShow then narrows each box to its input's kind, and
 * ZapisOkno and ControlsToImage convert between list positions and range codes.
 */
#include "ui/AnalogSettingsWindowLogic.h"

#include "config/RangeLists.h"

namespace zk {

AnalogSettingsWindowLogic::AnalogSettingsWindowLogic(WindowHost& host, TData* data)
    : SettingsWindowLogic(host, data, AnalogRangeTransferList()) {
    for (unsigned i = 0; i < kAnalogInputCount; ++i) {
        state_.LabelCaptions[i] = "AIN" + std::to_string(i);
        state_.ComboBoxItems[i] = FullRangeList();
        state_.ComboBoxIndex[i] = 0;
    }
}

void AnalogSettingsWindowLogic::FillRangeList(InputKind kind, unsigned box) {
    const std::vector<std::string>& list = RangeListOf(kind);
    // When the kind has an empty list, the box keeps the list it already holds and its current
    // index.
    if (list.empty()) return;
    state_.ComboBoxItems[box] = list;
    state_.ComboBoxIndex[box] = 0;
}

void AnalogSettingsWindowLogic::PrepareShow(const TData& data) {
    for (unsigned i = 0; i < kAnalogInputCount; ++i) {
        kinds_[i] = InputKindOf(data.ModuleName, i);
        FillRangeList(kinds_[i], i);
    }
}

void AnalogSettingsWindowLogic::ZapisOkno(const ModuleConfigImage& image) {
    // Only the kind of input 0 is checked here. While it is unknown, both the cells and the image
    // are left unchanged.
    if (!ModelKnown()) return;
    for (unsigned i = 0; i < kAnalogInputCount; ++i)
        state_.ComboBoxIndex[i] = RangeCodeToIndex(kinds_[i], image.InputRange[i]);
}

std::string AnalogSettingsWindowLogic::ControlsToImage(ModuleConfigImage& image) {
    if (!ModelKnown()) return {};
    for (unsigned i = 0; i < kAnalogInputCount; ++i)
        image.InputRange[i] = RangeIndexToCode(kinds_[i], state_.ComboBoxIndex[i]);
    return {};
}

}  // namespace zk

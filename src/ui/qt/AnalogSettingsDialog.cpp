/*
 * Qt view of the analog input settings window: the constructor gathers the range combo boxes and
 * their labels into arrays in input order, so one index ties each widget to the same slot of the
 * logic's ComboBoxIndex, LabelCaptions and ComboBoxItems. User picks go into Input, and Render
 * writes State back.
 */
#include "ui/qt/AnalogSettingsDialog.h"

#include "ui/qt/QtPlatform.h"
#include "ui/qt/WidgetRender.h"
#include "ui_AnalogSettingsDialog.h"

namespace zk {

AnalogSettingsDialog::AnalogSettingsDialog(TData& record, QWidget* parent)
    : SettingsDialog(parent), ui_(std::make_unique<Ui::TForm13>()), logic_(*this, &record) {
    Ui::TForm13& ui = *ui_;
    ui.setupUi(this);
    // The array has kAnalogInputCount slots; a longer list fails to compile and a shorter one
    // leaves null slots, so this list must match that count.
    boxes_ = {ui.ComboBox1, ui.ComboBox2,  ui.ComboBox3,  ui.ComboBox4,
              ui.ComboBox5, ui.ComboBox6,  ui.ComboBox7,  ui.ComboBox8,
              ui.ComboBox9, ui.ComboBox10, ui.ComboBox11, ui.ComboBox12};
    labels_ = {ui.LabelAin0, ui.LabelAin1, ui.LabelAin2,  ui.LabelAin3,
               ui.LabelAin4, ui.LabelAin5, ui.LabelAin6,  ui.LabelAin7,
               ui.LabelAin8, ui.LabelAin9, ui.LabelAin10, ui.LabelAin11};
    BindCommon(ui.StatusBar1, ui.Button1, ui.Button2, ui.Button3, ui.Button4);
    for (std::size_t i = 0; i < boxes_.size(); ++i)
        connect(boxes_[i], &QComboBox::activated, this,
                [this, i](int index) { logic_.Input().ComboBoxIndex[i] = index; });
    Render();
}

AnalogSettingsDialog::~AnalogSettingsDialog() = default;

void AnalogSettingsDialog::Render() {
    const AnalogSettingsWindowState& s = logic_.State();
    Ui::TForm13& ui = *ui_;
    setWindowTitle(DisplayText(s.Caption));
    RenderText(ui.RangeHeader1, s.RangeHeaderCaption);
    RenderText(ui.RangeHeader2, s.RangeHeaderCaption);
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        RenderText(labels_[i], s.LabelCaptions[i]);
        RenderItems(boxes_[i], s.ComboBoxItems[i]);
        RenderIndex(boxes_[i], s.ComboBoxIndex[i]);
    }
    RenderText(ui.Button1, s.Button1Caption);
    RenderText(ui.Button2, s.Button2Caption);
    RenderText(ui.Button3, s.Button3Caption);
    RenderText(ui.Button4, s.Button4Caption);
}

}  // namespace zk

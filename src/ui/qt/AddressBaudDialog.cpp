/*
 * Qt view for the address and speed window: the constructor builds the form, binds the status bar
 * and four buttons through BindCommon, and copies the edit and combo choice into the logic's
 * Input. Render copies the logic's State back into every widget.
 */
#include "ui/qt/AddressBaudDialog.h"

#include "ui/qt/QtPlatform.h"
#include "ui/qt/WidgetRender.h"
#include "ui_AddressBaudDialog.h"

namespace zk {

AddressBaudDialog::AddressBaudDialog(TData& record, QWidget* parent)
    : SettingsDialog(parent), ui_(std::make_unique<Ui::TForm12>()), logic_(*this, &record) {
    Ui::TForm12& ui = *ui_;
    ui.setupUi(this);
    BindCommon(ui.StatusBar1, ui.Button1, ui.Button2, ui.Button3, ui.Button4);
    BindText(ui.Edit1, logic_.Input().Edit1Text);
    // QComboBox::activated fires only on a user's pick, so the index Render sets on the combo box
    // is not copied back into Input.
    connect(ui.ComboBox1, &QComboBox::activated, this,
            [this](int index) { logic_.Input().ComboBox1Index = index; });
    Render();
}

AddressBaudDialog::~AddressBaudDialog() = default;

void AddressBaudDialog::Render() {
    const AddressBaudWindowState& s = logic_.State();
    Ui::TForm12& ui = *ui_;
    setWindowTitle(DisplayText(s.Caption));
    RenderText(ui.Label1, s.Label1Caption);
    RenderText(ui.Edit1, s.Edit1Text);
    RenderText(ui.Label2, s.Label2Caption);
    RenderItems(ui.ComboBox1, s.ComboBox1Items);
    RenderIndex(ui.ComboBox1, s.ComboBox1Index);
    RenderText(ui.Button1, s.Button1Caption);
    RenderText(ui.Button2, s.Button2Caption);
    RenderText(ui.Button3, s.Button3Caption);
    RenderText(ui.Button4, s.Button4Caption);
}

}  // namespace zk

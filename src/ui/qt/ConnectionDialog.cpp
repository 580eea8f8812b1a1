/*
 * Shows the connection window over ConnectionWindowLogic. The text fields and three of the lists
 * only copy the user's entry into the logic's input and run nothing. ComboBox2 and both buttons
 * run a handler through Run, which renders the whole state afterwards. Render shows or hides rows
 * by the state's visibility flags and points each row's caption at whichever widget is visible.
 */
#include "ui/qt/ConnectionDialog.h"

#include <QComboBox>
#include <QLineEdit>

#include "ui/qt/QtPlatform.h"
#include "ui/qt/WidgetRender.h"
#include "ui_ConnectionDialog.h"

namespace zk {

ConnectionDialog::ConnectionDialog(TData& record, QWidget* parent)
    : LogicDialog(parent), ui_(std::make_unique<Ui::TFormPripojeni>()), logic_(*this, &record) {
    ui_->setupUi(this);
    // The form's own Panel1 serves as the status panel instead of a label added to a status bar.
    SetStatusPanel(ui_->Panel1);
    Render();
    Bind();
}

ConnectionDialog::~ConnectionDialog() = default;

void ConnectionDialog::Bind() {
    Ui::TFormPripojeni& ui = *ui_;
    ConnectionWindowState& input = logic_.Input();
    BindText(ui.Edit1, input.Edit1Text);
    BindText(ui.Edit2, input.Edit2Text);
    BindText(ui.Edit3, input.Edit3Text);
    BindText(ui.Edit4, input.Edit4Text);
    // activated fires only on a user's choice, so setting the index in Render writes nothing back.
    // The lambda keeps a reference into logic_, which lives as long as the dialog and so as long
    // as the connection.
    const auto bindList = [this](QComboBox* list, int& field) {
        connect(list, &QComboBox::activated, this, [&field](int index) { field = index; });
    };
    bindList(ui.ComboBox1, input.ComboBox1Index);
    bindList(ui.ComboBox3, input.ComboBox3Index);
    bindList(ui.ComboBox4, input.ComboBox4Index);
    // Unlike the other three lists, ComboBox2 runs ComboBox2Change at once, and the result is
    // rendered before the next event.
    connect(ui.ComboBox2, &QComboBox::activated, this, [this](int index) {
        logic_.Input().ComboBox2Index = index;
        Run([this] { logic_.ComboBox2Change(); });
    });
    connect(ui.Button1, &QPushButton::clicked, this,
            [this] { Run([this] { logic_.Button1Click(); }); });
    connect(ui.Button2, &QPushButton::clicked, this,
            [this] { Run([this] { logic_.Button2Click(); }); });
}

void ConnectionDialog::FirstShow() { logic_.FormShow(); }

void ConnectionDialog::Render() {
    const ConnectionWindowState& s = logic_.State();
    Ui::TFormPripojeni& ui = *ui_;
    setWindowTitle(DisplayText(s.Caption));

    RenderText(ui.Label5, s.Label5Caption);
    // Items are rendered before the index, so the index is set against the list just rendered.
    RenderItems(ui.ComboBox2, s.ComboBox2Items);
    RenderIndex(ui.ComboBox2, s.ComboBox2Index);

    RenderText(ui.Label3, s.Label3Caption);
    RenderVisible(ui.Label3, s.Label3Visible);
    RenderText(ui.Edit2, s.Edit2Text);
    RenderVisible(ui.Edit2, s.Edit2Visible);
    RenderItems(ui.ComboBox4, s.ComboBox4Items);
    RenderIndex(ui.ComboBox4, s.ComboBox4Index);
    RenderVisible(ui.ComboBox4, s.ComboBox4Visible);
    // Rows 2 and 3 hold a field or a list in the same place: the caption
    // names the one shown.
    ui.Label3->setBuddy(s.ComboBox4Visible ? static_cast<QWidget*>(ui.ComboBox4) : ui.Edit2);
    RenderText(ui.RadioButton1, s.RadioButton1Caption);
    RenderText(ui.RadioButton2, s.RadioButton2Caption);
    // Both radio buttons are set from one flag, so exactly one is checked; no handler is bound to
    // them.
    ui.RadioButton1->setChecked(s.RadioButton1Checked);
    ui.RadioButton2->setChecked(!s.RadioButton1Checked);
    RenderVisible(ui.RadioButton1, s.RadioButton1Visible);
    RenderVisible(ui.RadioButton2, s.RadioButton2Visible);

    RenderText(ui.Label6, s.Label6Caption);
    RenderVisible(ui.Label6, s.Label6Visible);
    RenderText(ui.Edit3, s.Edit3Text);
    RenderVisible(ui.Edit3, s.Edit3Visible);
    RenderItems(ui.ComboBox3, s.ComboBox3Items);
    RenderIndex(ui.ComboBox3, s.ComboBox3Index);
    RenderVisible(ui.ComboBox3, s.ComboBox3Visible);
    ui.Label6->setBuddy(s.ComboBox3Visible ? static_cast<QWidget*>(ui.ComboBox3) : ui.Edit3);

    RenderText(ui.Label7, s.Label7Caption);
    RenderVisible(ui.Label7, s.Label7Visible);
    RenderText(ui.Edit4, s.Edit4Text);
    RenderVisible(ui.Edit4, s.Edit4Visible);

    RenderText(ui.Label1, s.Label1Caption);
    RenderText(ui.Edit1, s.Edit1Text);
    RenderText(ui.Label2, s.Label2Caption);
    RenderItems(ui.ComboBox1, s.ComboBox1Items);
    RenderIndex(ui.ComboBox1, s.ComboBox1Index);

    RenderText(ui.Label4, s.Label4Caption);
    RenderText(ui.Panel1, s.Panel1Text);
    RenderText(ui.Button1, s.Button1Caption);
    RenderText(ui.Button2, s.Button2Caption);
}

}  // namespace zk

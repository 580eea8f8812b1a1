/*
 * Runs the main window over MainWindowLogic. Menu actions call the logic's handlers and re-render,
 * and Render copies captions, enabled states and the status texts from the state. The host methods
 * open the trend window and the modal windows and show warnings and status texts. The trend window
 * is modeless and kept between openings, while other windows go through ShowModalWindow to
 * RunMenuWindow. CloseOnSignal rejects the visible dialogs and then closes the main window, whose
 * closeEvent lets the logic's CloseQuery decide.
 */
#include "ui/qt/MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QMessageBox>
#include <QStatusBar>
#include <iostream>

#include "ui/qt/QtPlatform.h"
#include "ui/qt/TrendDialog.h"
#include "ui/qt/WidgetRender.h"
#include "ui/qt/WindowCatalog.h"
#include "ui_MainWindow.h"

namespace zk {
namespace {

// The caption is written only when it differs; the enabled state is set every time.
void RenderItem(QAction* action, const MenuItemState& item) {
    const QString caption = DisplayText(item.Caption);
    if (action->text() != caption) action->setText(caption);
    action->setEnabled(item.Enabled);
}

}  // namespace

MainWindow::MainWindow(MainWindowLogic::DataFactory makeData)
    : ui_(std::make_unique<Ui::TForm1>()), logic_(*this, std::move(makeData)) {
    ui_->setupUi(this);
    // Four sunken text panels; the last one takes the rest of the width.
    const int widths[] = {220, 120, 150, 0};
    for (std::size_t i = 0; i < panels_.size(); ++i) {
        auto* panel = new QLabel(ui_->StatusBar1);
        panel->setObjectName(QString("StatusPanel%1").arg(i));
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setTextFormat(Qt::PlainText);
        if (widths[i] > 0) panel->setMinimumWidth(widths[i]);
        ui_->StatusBar1->addWidget(panel, widths[i] > 0 ? 0 : 1);
        panels_[i] = panel;
    }
    Bind();
    logic_.FormCreate();
    Render();
    CenterOnScreen();
}

// The logic's FormClose runs when the window is destroyed, not in closeEvent.
MainWindow::~MainWindow() { logic_.FormClose(); }

void MainWindow::Bind() {
    Ui::TForm1& ui = *ui_;
    const std::pair<QAction*, void (MainWindowLogic::*)()> items[] = {
        {ui.Pipojen1, &MainWindowLogic::Pipojen1Click},
        {ui.VyhledaniModulu1, &MainWindowLogic::VyhledaniModulu1Click},
        {ui.ZalohaKonfigurace1, &MainWindowLogic::ZalohaKonfigurace1Click},
        {ui.ProtokolKalibrace1, &MainWindowLogic::ProtokolKalibrace1Click},
        {ui.Komunikace1, &MainWindowLogic::Komunikace1Click},
        {ui.PrubehHodnot1, &MainWindowLogic::PrubehHodnot1Click},
        {ui.AdresaRychlost1, &MainWindowLogic::AdresaRychlost1Click},
        {ui.NastavAIN1, &MainWindowLogic::NastavAIN1Click},
        {ui.NastavDIO1, &MainWindowLogic::NastavDIO1Click},
        {ui.Kalibracevstup1, &MainWindowLogic::Kalibracevstup1Click},
        {ui.OkamAIN2, &MainWindowLogic::OkamAIN2Click},
        {ui.OkamCNT, &MainWindowLogic::OkamCNTClick},
        {ui.OkamDIN2, &MainWindowLogic::OkamDIN2Click},
        {ui.OkamDOUT1, &MainWindowLogic::OkamDOUT1Click},
        {ui.Statusregistr1, &MainWindowLogic::Statusregistr1Click},
        {ui.Konec2, &MainWindowLogic::Konec2Click},
    };
    // The main window is not a LogicDialog, so it calls the handler and Render itself instead of
    // using Run.
    for (const auto& [action, handler] : items) {
        connect(action, &QAction::triggered, this, [this, handler = handler] {
            (logic_.*handler)();
            Render();
        });
    }
}

void MainWindow::Render() {
    const MainWindowState& s = logic_.State();
    Ui::TForm1& ui = *ui_;
    setWindowTitle(DisplayText(s.Caption));
    RenderItem(ui.Pipojen1, s.Pipojen1);
    // Submenus are rendered through their menuAction, which carries the submenu's caption and
    // enabled state.
    RenderItem(ui.Servis1->menuAction(), s.Servis1);
    RenderItem(ui.VyhledaniModulu1, s.VyhledaniModulu1);
    RenderItem(ui.ZalohaKonfigurace1, s.ZalohaKonfigurace1);
    RenderItem(ui.ProtokolKalibrace1, s.ProtokolKalibrace1);
    RenderItem(ui.Komunikace1, s.Komunikace1);
    RenderItem(ui.PrubehHodnot1, s.PrubehHodnot1);
    RenderItem(ui.Nastaven1->menuAction(), s.Nastaven1);
    RenderItem(ui.AdresaRychlost1, s.AdresaRychlost1);
    RenderItem(ui.NastavAIN1, s.NastavAIN1);
    RenderItem(ui.NastavDIO1, s.NastavDIO1);
    RenderItem(ui.Kalibracevstup1, s.Kalibracevstup1);
    RenderItem(ui.Okamithodnoty1->menuAction(), s.Okamithodnoty1);
    RenderItem(ui.OkamAIN2, s.OkamAIN2);
    RenderItem(ui.OkamCNT, s.OkamCNT);
    RenderItem(ui.OkamDIN2, s.OkamDIN2);
    RenderItem(ui.OkamDOUT1, s.OkamDOUT1);
    RenderItem(ui.Statusregistr1, s.Statusregistr1);
    RenderItem(ui.Konec2, s.Konec2);
    for (std::size_t i = 0; i < panels_.size(); ++i) RenderText(panels_[i], s.StatusPanels[i]);
}

void MainWindow::ShowStatus(int panel, const std::string& text) {
    QLabel* label = StatusPanel(panel);
    RenderText(label, text);
    label->repaint();
}

void MainWindow::Sleep(unsigned milliseconds) { SleepMilliseconds(milliseconds); }

// The main window has no timer.
void MainWindow::StartTimer(unsigned /*intervalMs*/) {}
void MainWindow::StopTimer() {}

bool MainWindow::WindowAvailable(MenuWindow window) const {
    // The trend window is always offered; every other window depends on MenuWindowAvailable.
    return window == MenuWindow::Trend || MenuWindowAvailable(window);
}

void MainWindow::ShowTrendWindow(TData& record) {
    if (trend_ == nullptr) {
        // The window is made at the first call and shown again on later calls; WA_DeleteOnClose
        // makes Qt delete it when it is closed.
        trend_ = new TrendDialog(&record, this);
        trend_->setAttribute(Qt::WA_DeleteOnClose);
    }
    trend_->show();
    trend_->raise();
    trend_->activateWindow();
}

TrendDialog* MainWindow::Trend() const { return trend_.data(); }

void MainWindow::CloseTrendWindow() {
    if (trend_ != nullptr) delete trend_;
}

void MainWindow::ShowModalWindow(MenuWindow window, TData& record) {
    RunMenuWindow(window, record, this);
}

void MainWindow::ShowWarning(const std::string& text) {
    // While closing on a signal no modal box is shown, since QMessageBox::warning waits for an
    // answer; the text goes to standard error instead.
    if (closingOnSignal_) {
        std::cerr << "zksetup: " << text << std::endl;
        return;
    }
    QMessageBox::warning(isVisible() ? this : nullptr, windowTitle(), DisplayText(text));
}

void MainWindow::CloseOnSignal() {
    // The flag is set first, so warnings raised while the dialogs and the window close go to
    // standard error.
    closingOnSignal_ = true;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog != nullptr && dialog->isVisible())
            dialog->reject();
    // close sends the closeEvent below, where the logic's CloseQuery may still refuse.
    close();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (logic_.CloseQuery()) {
        event->accept();
    } else {
        event->ignore();
    }
}

}  // namespace zk

#pragma once

#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <array>
#include <memory>

#include "ui/MainWindowLogic.h"
#include "ui/qt/QtWindowHost.h"

namespace Ui {
class TForm1;
}

namespace zk {

class TrendDialog;
using MainHost = QtWindowHost<QMainWindow, MainWindowHost>;

// The main window's view. Creating it runs FormCreate; closing it (or
// destroying it unclosed) runs FormClose.
class MainWindow : public MainHost {
    Q_OBJECT

public:
    explicit MainWindow(MainWindowLogic::DataFactory makeData = {});
    ~MainWindow() override;

    MainWindowLogic& Logic() { return logic_; }
    // StatusBar1's panels, left to right.
    QLabel* StatusPanel(int panel) const { return panels_[static_cast<std::size_t>(panel)]; }

    void ShowStatus(int panel, const std::string& text) override;
    void Sleep(unsigned milliseconds) override;
    void StartTimer(unsigned intervalMs) override;
    void StopTimer() override;
    bool WindowAvailable(MenuWindow window) const override;
    void ShowModalWindow(MenuWindow window, TData& record) override;
    void ShowTrendWindow(TData& record) override;
    void CloseTrendWindow() override;
    // The trend window while it is open.
    TrendDialog* Trend() const;
    // A message box; on standard error instead when the program ends on a
    // signal, where nobody may be left to click it away.
    void ShowWarning(const std::string& text) override;

    // Ends the program as a close by the user would: open windows are closed
    // (each once a handler it runs has ended), then this window.
    void CloseOnSignal();

protected:
    void closeEvent(QCloseEvent* event) override;
    void Render() override;
    void CloseNow() override { close(); }

private:
    void Bind();

    std::unique_ptr<Ui::TForm1> ui_;
    std::array<QLabel*, 4> panels_{};
    MainWindowLogic logic_;
    bool closingOnSignal_ = false;
    QPointer<TrendDialog> trend_;
};

}  // namespace zk

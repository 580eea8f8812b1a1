// zksetup: configuration and monitoring of ZK-4410/4411/4412 modules.
#include <QApplication>
#include <iostream>

#include "comm/ProcessTrace.h"
#include "trace/ProgramTrace.h"
#include "ui/qt/CloseOnSignals.h"
#include "ui/qt/MainWindow.h"

int main(int argc, char* argv[]) {
    zk::SetTraceProgramName("zksetup");
    std::string problem;
    const zk::ProgramTrace trace("ZK_TRACE", "ZK_TRACE_RECORDS", problem);
    if (!problem.empty()) std::cerr << "zksetup: " << problem << "\n";
    QApplication app(argc, argv);
    zk::MainWindow window;
    // A logout or a kill closes the window as the user would.
    zk::CloseOnSignals closeOnSignals([&window] { window.CloseOnSignal(); });
    window.show();
    return app.exec();
}

// zksetup: configuration and monitoring of ZK-4410/4411/4412 modules.
#include <QApplication>

#include "ui/qt/MainWindow.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    zk::MainWindow window;
    window.show();
    return app.exec();
}

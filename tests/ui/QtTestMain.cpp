// Qt tests: one QApplication for the whole program. Listing the tests needs
// none, so discovery works without a display.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    setenv("LC_ALL", "C.UTF-8", 1);
    // The offscreen platform says of every fixed-size window that it cannot
    // pass its size hints on; everything else is shown.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
        if (!message.contains("propagateSizeHints"))
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

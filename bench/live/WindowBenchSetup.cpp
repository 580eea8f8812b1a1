/*
 * Parses the benchmark's --seconds option and prepares Qt's platform before a QApplication exists:
 * offscreen when neither a display nor a platform is set, and a message handler that drops
 * propagateSizeHints notes.
 */
#include "WindowBenchSetup.h"

#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zkbench {

int SecondsArgument(int argc, char** argv, int fallback) {
    int seconds = fallback;
    // When several --seconds= appear, the last one wins.
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--seconds=", 10) == 0)
            seconds = std::max(1, std::atoi(argv[i] + 10));
    return seconds;
}

void PrepareWindowPlatform() {
    if (std::getenv("DISPLAY") == nullptr && std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (!message.contains("propagateSizeHints"))
            std::fprintf(stderr, "%d %s\n", type, qPrintable(message));
    });
}

}  // namespace zkbench

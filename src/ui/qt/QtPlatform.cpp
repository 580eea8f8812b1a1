/*
 * Qt's versions of the platform services shared by the window hosts: event processing, sleeping, a
 * pause that keeps painting, the locale's decimal separator and UTF-8 conversion.
 */
#include "ui/qt/QtPlatform.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLocale>
#include <QThread>
#include <QTimer>

namespace zk {

void ProcessQtEvents() { QCoreApplication::processEvents(); }

void SleepMilliseconds(unsigned milliseconds) { QThread::msleep(milliseconds); }

void PauseWithoutInput(unsigned milliseconds) {
    QEventLoop loop;
    // The precise single-shot timer quits the local loop; until then paint and timer events run
    // while user input is excluded.
    QTimer::singleShot(static_cast<int>(milliseconds), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

std::string SystemDecimalSeparator() { return QLocale::system().decimalPoint().toStdString(); }

QString DisplayText(const std::string& utf8) {
    QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    text.remove(QChar(u'\0'));
    return text;
}

std::string Utf8Of(const QString& text) { return text.toStdString(); }

}  // namespace zk

#include "ui/qt/QtPlatform.h"

#include <QCoreApplication>
#include <QLocale>
#include <QThread>

namespace zk {

void ProcessQtEvents() { QCoreApplication::processEvents(); }

void SleepMilliseconds(unsigned milliseconds) { QThread::msleep(milliseconds); }

std::string SystemDecimalSeparator() { return QLocale::system().decimalPoint().toStdString(); }

QString DisplayText(const std::string& utf8) {
    QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    text.remove(QChar(u'\0'));
    return text;
}

std::string Utf8Of(const QString& text) { return text.toStdString(); }

}  // namespace zk

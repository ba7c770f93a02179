/*
 * Names new log files by their start second, recognises such names, and reads the start time back
 * out of them.
 */
#include "RVLogFileManager.h"

#include "Clock.h"

#include <QRegularExpression>

QString RVLogFileManager::newLogFileName() const {
    // "%d": the Unix time truncated to a signed 32-bit value.
    const auto seconds = qint32(Clock::nowMs() / 1000);
    return QStringLiteral("%1.log").arg(seconds);
}

bool RVLogFileManager::isLogFile(const QString& fileName) const {
    static const QRegularExpression pattern(QStringLiteral("^\\d+\\.log$"));
    return pattern.match(fileName).hasMatch();
}

qint64 RVLogFileManager::startTimeOfLogFile(const QString& fileName) const {
    // "1700000000.log" gives 1700000000; a name without a leading number gives 0.
    return fileName.section(QLatin1Char('.'), 0, 0).toLongLong();
}

/*
 * Turns a log message into one line of text: the flag picks an icon or word, the timestamp is
 * written in the formatter's time zone, and the message text follows.
 */
#include "RVLogFormatter.h"

#include <QDateTime>

namespace {
// Written for a nil level text, as the platform prints a null object.
const QString kNullText = QStringLiteral("(null)");
const QString kDateFormat = QStringLiteral("yyyy/MM/dd HH:mm:ss");
} // namespace

// The zone is read once here, so a later change of the system zone shows only after setTimeZone().
RVLogFormatter::RVLogFormatter(bool outputIcon)
    : m_outputIcon(outputIcon), m_timeZone(QTimeZone::systemTimeZone()) {}

QString RVLogFormatter::levelText(int flag, bool icon) {
    switch (flag) {
    case LogFlagError:
        return icon ? QStringLiteral("\U0001F525") : QStringLiteral("Error");
    case LogFlagWarning:
        return icon ? QStringLiteral("\u26A0\uFE0F") : QStringLiteral("Warning");
    case LogFlagInfo:
        return icon ? QStringLiteral("\u2139\uFE0F") : QStringLiteral("Info");
    case LogFlagDebug:
        return icon ? QStringLiteral("\U0001F4E3") : QStringLiteral("Debug");
    case LogFlagVerbose:
        return icon ? QStringLiteral("\U0001F41E") : QStringLiteral("Verbose");
    default:
        // Null, not merely empty: formatLogMessage() tests isNull() to write "(null)" instead.
        return {};
    }
}

QString RVLogFormatter::formatLogMessage(const LogMessage& message) const {
    const QString level = levelText(message.flag, m_outputIcon);
    const QString date =
        QDateTime::fromMSecsSinceEpoch(message.timestampMs, m_timeZone).toString(kDateFormat);
    // One arg() call fills all three places in a single pass, so a "%1" inside the message text
    // stays as it is.
    return QStringLiteral("%1 %2 | %3 ").arg(level.isNull() ? kNullText : level, date, message.text);
}

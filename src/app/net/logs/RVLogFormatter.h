#pragma once

#include "Log.h"

#include <QTimeZone>

// The line format of every log line: level mark, blank, "yyyy/MM/dd HH:mm:ss", " | ",
// the message and one trailing blank.
class RVLogFormatter : public LogFormatter {
public:
    explicit RVLogFormatter(bool outputIcon);

    [[nodiscard]] bool outputIcon() const { return m_outputIcon; }
    // The device's zone by default; tests fix one.
    void setTimeZone(const QTimeZone& zone) { m_timeZone = zone; }

    [[nodiscard]] QString formatLogMessage(const LogMessage& message) const override;
    // The icon or the word for a flag; a null text for a flag outside the table.
    [[nodiscard]] static QString levelText(int flag, bool icon);

private:
    bool m_outputIcon;
    QTimeZone m_timeZone;
};

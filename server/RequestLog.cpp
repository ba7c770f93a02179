#include "RequestLog.h"

#include "Clock.h"

void RequestLog::record(const QString& cmd, qint64 uid, const QJsonObject& params) {
    m_entries.push_back(QJsonObject{{QStringLiteral("cmd"), cmd},
                                    {QStringLiteral("uid"), uid},
                                    {QStringLiteral("params"), params},
                                    {QStringLiteral("time"), Clock::nowMs()}});
}

QJsonArray RequestLog::entries(const QString& cmd) const {
    QJsonArray result;
    for (const auto& entry : m_entries) {
        if (cmd.isEmpty() || entry.value(QStringLiteral("cmd")).toString() == cmd) {
            result.append(entry);
        }
    }
    return result;
}

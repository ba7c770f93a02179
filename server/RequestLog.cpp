#include "RequestLog.h"

#include "Clock.h"

void RequestLog::record(const QString& cmd, qint64 uid, const QJsonObject& params) {
    if (m_entries.size() == kCapacity) {
        m_entries.pop_front();
    }
    m_entries.push_back({cmd, uid, params, Clock::nowMs()});
}

QJsonArray RequestLog::entries(const QString& cmd) const {
    QJsonArray result;
    for (const auto& entry : m_entries) {
        if (cmd.isEmpty() || entry.cmd == cmd) {
            result.append(QJsonObject{{QStringLiteral("cmd"), entry.cmd},
                                      {QStringLiteral("uid"), entry.uid},
                                      {QStringLiteral("params"), entry.params},
                                      {QStringLiteral("time"), entry.timeMs}});
        }
    }
    return result;
}

/*
 * Keeps one failure rule and one delay per interface name. A rule is used up by takeFailure, while
 * a delay stays until it is set to zero or less.
 */
#include "FaultInjector.h"

bool FaultInjector::addFailure(const QJsonObject& rule) {
    const QString cmd = rule.value(QStringLiteral("cmd")).toString();
    if (cmd.isEmpty()) {
        return false;
    }
    Rule entry;
    entry.failure.code = rule.value(QStringLiteral("code")).toVariant().toInt();
    entry.failure.msg = rule.value(QStringLiteral("msg")).toString();
    // Presence decides, so an empty raw text still counts as a raw answer.
    if (rule.contains(QStringLiteral("raw"))) {
        entry.failure.hasRaw = true;
        entry.failure.raw = rule.value(QStringLiteral("raw")).toString();
    }
    entry.failure.drop = rule.value(QStringLiteral("drop")).toBool();
    entry.failure.transport = rule.value(QStringLiteral("transport")).toInt();
    entry.failure.status = rule.value(QStringLiteral("status")).toInt(200);
    entry.remaining = rule.value(QStringLiteral("times")).toInt(1);
    // A times of 0 or less removes the rule; a missing one means a single use.
    if (entry.remaining <= 0) {
        m_failures.erase(cmd);
        return true;
    }
    // Replaces an earlier rule, its remaining uses included.
    m_failures[cmd] = entry;
    return true;
}

void FaultInjector::setDelay(const QString& cmd, double seconds) {
    if (seconds <= 0) {
        m_delays.erase(cmd);
    } else {
        m_delays[cmd] = seconds;
    }
}

std::optional<FaultInjector::Failure> FaultInjector::takeFailure(const QString& cmd) {
    auto it = m_failures.find(cmd);
    if (it == m_failures.end()) {
        return std::nullopt;
    }
    // Copied first, as the erase below destroys the rule. With times 2, the second call gets the
    // failure and removes it.
    Failure failure = it->second.failure;
    if (--it->second.remaining <= 0) {
        m_failures.erase(it);
    }
    return failure;
}

double FaultInjector::delayFor(const QString& cmd) const {
    auto it = m_delays.find(cmd);
    return it == m_delays.end() ? 0.0 : it->second;
}

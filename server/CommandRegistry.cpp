#include "CommandRegistry.h"

Envelope Envelope::ok(const QJsonValue& data, const QString& msg) {
    return Envelope{0, msg, data};
}

Envelope Envelope::error(int code, const QString& msg) {
    return Envelope{code, msg, QJsonValue::Null};
}

QJsonObject Envelope::toJson() const {
    return QJsonObject{
        {QStringLiteral("code"), code}, {QStringLiteral("msg"), msg}, {QStringLiteral("data"), data}};
}

void CommandRegistry::add(const QString& cmd, Handler handler, bool needsUser) {
    m_commands[cmd] = Command{std::move(handler), needsUser};
}

const CommandRegistry::Command* CommandRegistry::find(const QString& cmd) const {
    auto it = m_commands.find(cmd);
    return it == m_commands.end() ? nullptr : &it->second;
}

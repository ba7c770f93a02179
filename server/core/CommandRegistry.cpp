#include "CommandRegistry.h"

#include "JsonText.h"
#include "ServerContext.h"
#include "ServerDatabase.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// One member value as QJsonDocument writes it compact.
void appendValue(QString& out, const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::String:
        JsonText::appendString(out, value.toString());
        return;
    case QJsonValue::Null:
        out += QLatin1StringView("null");
        return;
    case QJsonValue::Bool:
        out += value.toBool() ? QLatin1StringView("true") : QLatin1StringView("false");
        return;
    case QJsonValue::Object:
        out += QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
        return;
    case QJsonValue::Array:
        out += QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
        return;
    default:
        break;
    }
    if (value == QJsonValue(value.toInteger())) {
        out += QString::number(value.toInteger());
        return;
    }
    // Other numbers are written by QJsonDocument itself, inside an array that is then cut away.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    out += QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

} // namespace

Envelope Envelope::ok(const QJsonValue& data, const QString& msg) {
    return Envelope{0, msg, data};
}

Envelope Envelope::error(int code, const QString& msg) {
    return Envelope{code, msg, QJsonValue::Null};
}

QString Envelope::toText() const {
    if (code.isUndefined() || data.isUndefined()) {
        // An undefined value leaves its member out; QJsonDocument knows how.
        return QString::fromUtf8(QJsonDocument(toJson()).toJson(QJsonDocument::Compact));
    }
    QString text = QStringLiteral("{");
    JsonText::appendKey(text, QLatin1StringView("code"));
    appendValue(text, code);
    text += u',';
    JsonText::appendKey(text, QLatin1StringView("data"));
    appendValue(text, data);
    text += u',';
    JsonText::appendKey(text, QLatin1StringView("msg"));
    JsonText::appendString(text, msg);
    text += u'}';
    return text;
}

QJsonObject Envelope::toJson() const {
    return QJsonObject{
        {QStringLiteral("code"), code}, {QStringLiteral("msg"), msg}, {QStringLiteral("data"), data}};
}

void CommandRegistry::add(const QString& cmd, Handler handler, bool needsUser) {
    // One request is one change of the data (both copies of a sent message, say), committed
    // before its answer is written. A change that could not be kept is refused whole.
    Handler inChange = [handler = std::move(handler)](const CommandRequest& request) {
        ServerDatabase* database = request.context.store.database();
        ServerDatabase::Change change(database);
        Envelope answer = handler(request);
        if (!change.keep()) {
            return Envelope::error(1, database->refusal());
        }
        return answer;
    };
    m_commands[cmd] = Command{std::move(inChange), needsUser};
}

const CommandRegistry::Command* CommandRegistry::find(const QString& cmd) const {
    auto it = m_commands.find(cmd);
    return it == m_commands.end() ? nullptr : &it->second;
}

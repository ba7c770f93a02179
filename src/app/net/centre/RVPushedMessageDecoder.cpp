#include "RVPushedMessageDecoder.h"

#include "JsonReader.h"
#include "RVMessageItem.h"
#include "RVNoticeMessageItem.h"
#include "RVSignedInUser.h"

#include <QJsonDocument>

std::optional<QJsonObject> RVPushedMessageDecoder::objectFromText(const QString& text) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    return document.object();
}

qint64 RVPushedMessageDecoder::codeOf(const QJsonObject& item) {
    qint64 code = 0;
    if (!JsonReader::toInt64(item.value(QStringLiteral("code")), code)) {
        return 0;
    }
    return code;
}

QJsonValue RVPushedMessageDecoder::decodedContent(const QJsonObject& item) {
    const QJsonValue content = item.value(QLatin1String("content"));
    if (content.isObject()) {
        return content;
    }
    const auto decoded = content.isString() ? objectFromText(content.toString()) : std::nullopt;
    return decoded ? QJsonValue(*decoded) : QJsonValue(QJsonValue::Undefined);
}

QJsonObject RVPushedMessageDecoder::withDecodedContent(const QJsonObject& item) {
    QJsonObject copy = item;
    const QJsonValue content = decodedContent(item);
    if (content.isObject()) {
        copy.insert(QLatin1String("content"), content);
    } else {
        copy.remove(QLatin1String("content"));
    }
    return copy;
}

std::shared_ptr<RVMessageItem> RVPushedMessageDecoder::chatMessage(const QJsonObject& item) {
    // Mapped with the content beside the item rather than put back into a copy of it.
    return chatMessage(item, decodedContent(item));
}

namespace {

// What every stored message needs, given or derived: null when the item lacks it.
std::shared_ptr<RVMessageItem> completed(std::shared_ptr<RVMessageItem> message) {
    if (!message || message->chatId == 0) {
        return nullptr;
    }
    if (message->guid.isEmpty()) {
        if (message->msgid <= 0) {
            return nullptr;
        }
        message->guid = RVPushedMessageDecoder::guidForServerMessage(message->msgid);
    }
    if (message->msgType == RVMessageKind::RevokeNote) {
        message->content = RVPushedMessageDecoder::revokeNoteText(message->fromId);
    }
    return message;
}

template <class Object> QString idsIn(const Object& item) {
    const auto text = [&item](const char* key) {
        QString value = QStringLiteral("none");
        JsonReader::toText(item.value(QLatin1StringView(key)), value);
        return value;
    };
    return QStringLiteral("gid %1, msgid %2, promsgid %3").arg(text("gid"), text("msgid"), text("promsgid"));
}

} // namespace

std::shared_ptr<RVMessageItem> RVPushedMessageDecoder::chatMessage(const QJsonObject& item,
                                                                   const QJsonValue& content) {
    return completed(RVMessageItem::parserOnlineMessage(item, content));
}

std::optional<RVPushedMessageDecoder::ScalarChatItem>
RVPushedMessageDecoder::scalarChatItem(QStringView text) {
    auto item = FlatJsonObject::parse(text);
    if (!item) {
        return std::nullopt;
    }
    qint64 code = 0;
    if (!JsonReader::toInt64(item->value(QLatin1StringView("code")), code) || code != kCodeChatMessage) {
        return std::nullopt;
    }
    const FlatJsonValue contentText = item->value(QLatin1StringView("content"));
    if (!contentText.isString()) {
        return std::nullopt;
    }
    auto content = FlatJsonObject::parse(contentText.toString());
    if (!content) {
        return std::nullopt;
    }
    return ScalarChatItem{*std::move(item), *std::move(content)};
}

std::shared_ptr<RVMessageItem> RVPushedMessageDecoder::chatMessage(const ScalarChatItem& chat) {
    return completed(RVMessageItem::parserOnlineMessage(chat.item, chat.content));
}

QString RVPushedMessageDecoder::idsOf(const QJsonObject& item) {
    return idsIn(item);
}

QString RVPushedMessageDecoder::idsOf(const FlatJsonObject& item) {
    return idsIn(item);
}

std::shared_ptr<RVNoticeMessageItem> RVPushedMessageDecoder::notice(const QJsonObject& item) {
    auto notice = RVNoticeMessageItem::fromJson(QVariant(withDecodedContent(item)));
    if (!notice || notice->messageId <= 0) {
        return nullptr;
    }
    return notice;
}

QString RVPushedMessageDecoder::revokeNoteText(qint64 fromId) {
    const qint64 uid = RVSignedInUser::uid();
    return uid != 0 && fromId == uid ? QStringLiteral("你撤回了一条消息")
                                     : QStringLiteral("对方撤回了一条消息");
}

QString RVPushedMessageDecoder::guidForServerMessage(qint64 msgid) {
    // 32 hex digits like a client guid, but recognisable by its leading zeros.
    return QStringLiteral("%1").arg(static_cast<quint64>(msgid), 32, 16, QLatin1Char('0'));
}

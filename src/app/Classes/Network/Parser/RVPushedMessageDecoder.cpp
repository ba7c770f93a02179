/*
 * Turns pushed JSON items into chat messages or notices. An item's "content" may arrive as an
 * object or as JSON text, and both paths first bring it to an object through decodedContent. Chat
 * messages are then mapped from the untouched item with that object beside it, while notices are
 * mapped from a copy of the item with the object put back in. Either path returns null when the
 * ids it needs are missing, so callers must check the result.
 */
#include "RVPushedMessageDecoder.h"

#include "JsonReader.h"
#include "RVMessageItem.h"
#include "RVNoticeMessageItem.h"
#include "RVSignedInUser.h"

#include <QJsonDocument>

std::optional<QJsonObject> RVPushedMessageDecoder::objectFromText(const QString& text) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Valid JSON with an array at its root fails here too, because the result can only be an
    // object.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    return document.object();
}

qint64 RVPushedMessageDecoder::codeOf(const QJsonObject& item) {
    qint64 code = 0;
    // A code that cannot be converted gives 0, so the result does not tell it apart from a real 0.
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
    // Text that does not hold an object, and content of any other type, ends up as Undefined, so a
    // single isObject test tells callers whether decoding worked.
    const auto decoded = content.isString() ? objectFromText(content.toString()) : std::nullopt;
    return decoded ? QJsonValue(*decoded) : QJsonValue(QJsonValue::Undefined);
}

QJsonObject RVPushedMessageDecoder::withDecodedContent(const QJsonObject& item) {
    QJsonObject copy = item;
    const QJsonValue content = decodedContent(item);
    if (content.isObject()) {
        copy.insert(QLatin1String("content"), content);
    } else {
        // Content that could not be decoded is removed rather than left as raw text, so the notice
        // mapping sees either an object or no "content" key.
        copy.remove(QLatin1String("content"));
    }
    return copy;
}

std::shared_ptr<RVMessageItem> RVPushedMessageDecoder::chatMessage(const QJsonObject& item) {
    // Mapped with the content beside the item rather than put back into a copy of it.
    return chatMessage(item, decodedContent(item));
}

std::shared_ptr<RVMessageItem> RVPushedMessageDecoder::chatMessage(const QJsonObject& item,
                                                                   const QJsonValue& content) {
    auto message = RVMessageItem::parserOnlineMessage(item, content);
    if (!message || message->chatId == 0) {
        return nullptr;
    }
    if (message->guid.isEmpty()) {
        // Without a guid the message needs a positive msgid to derive one from; with neither it
        // has no identity and is dropped.
        if (message->msgid <= 0) {
            return nullptr;
        }
        message->guid = guidForServerMessage(message->msgid);
    }
    if (message->msgType == kMsgTypeRevokeNote) {
        message->content = revokeNoteText(message->fromId);
    }
    return message;
}

QString RVPushedMessageDecoder::idsOf(const QJsonObject& item) {
    const auto text = [&item](const char* key) {
        QString value = QStringLiteral("none");
        JsonReader::toText(item.value(QLatin1String(key)), value);
        return value;
    };
    // The three values go into one arg call, so a value that itself contains "%2" is not
    // substituted again.
    return QStringLiteral("gid %1, msgid %2, promsgid %3").arg(text("gid"), text("msgid"), text("promsgid"));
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
    // While uid is 0 the first wording is ruled out, otherwise a message with a fromId of 0 would
    // pass as the user's own.
    return uid != 0 && fromId == uid ? QStringLiteral("你撤回了一条消息")
                                     : QStringLiteral("对方撤回了一条消息");
}

// The same msgid gives the same guid each time: 255 becomes thirty zeros followed by "ff".
QString RVPushedMessageDecoder::guidForServerMessage(qint64 msgid) {
    // 32 hex digits like a client guid, but recognisable by its leading zeros.
    return QStringLiteral("%1").arg(static_cast<quint64>(msgid), 32, 16, QLatin1Char('0'));
}

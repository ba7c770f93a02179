/*
 * Decides whether a message item from the server may be stored. check lets codes that are not
 * stored pass, then applies the limits on length, ids and guid, and last requires content that
 * decodes to an object. accepted wraps check and puts the decoded content back into the item,
 * while refusal applies only the member limits to a flat item. The helpers are templates so that
 * both JSON representations obey the same rules.
 */
#include "RVIncomingItemCheck.h"

#include "RVPushedMessageDecoder.h"

#include <QJsonDocument>

namespace {

// Counts UTF-16 units, not UTF-8 bytes: {"a":"中"} measures 9, though it takes 11 bytes.
qsizetype measuredLength(const QJsonObject& item) {
    return QString::fromUtf8(QJsonDocument(item).toJson(QJsonDocument::Compact)).size();
}

// An empty string counts as not sent, but one of blanks does not: as an id it is trimmed to
// nothing, fails to parse and gets the item refused.
template <class Value> bool isAbsent(const Value& value) {
    return value.isUndefined() || value.isNull() || (value.isString() && value.toString().isEmpty());
}

// Both 42 and " 42 " give 42; 1.5, -1 and "9223372036854775808" give nullopt.
template <class Value> std::optional<qint64> exactIdOf(const Value& value) {
    if (value.isDouble()) {
        // toInteger gives the fallback for a fraction or a value beyond 64 bits.
        const qint64 number = value.toInteger(-1);
        // The fallback -1 is itself out of range, so this one test turns away negatives, fractions
        // and overflows.
        return number >= 0 ? std::optional<qint64>(number) : std::nullopt;
    }
    if (value.isString()) {
        bool ok = false;
        const qint64 number = value.toString().trimmed().toLongLong(&ok);
        return ok && number >= 0 ? std::optional<qint64>(number) : std::nullopt;
    }
    return std::nullopt;
}

// The limits on the item's own members; the content is checked by the caller.
template <class Object> std::optional<QString> refusalOfMembers(const Object& item, qsizetype length) {
    // The limit itself still passes: 262144 characters are accepted, 262145 refused.
    if (length > RVIncomingItemCheck::kMaxItemTextLength) {
        return QStringLiteral("item of %1 characters").arg(length);
    }
    for (const char* key : {"msgid", "version"}) {
        const auto value = item.value(QLatin1StringView(key));
        if (!isAbsent(value) && !exactIdOf(value)) {
            return QStringLiteral("%1 is not a whole number from 0 to 2^63-1").arg(QLatin1String(key));
        }
    }
    if (item.value(QLatin1StringView("promsgid")).toString().size() > RVIncomingItemCheck::kMaxGuidLength) {
        return QStringLiteral("guid longer than %1 characters").arg(RVIncomingItemCheck::kMaxGuidLength);
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> RVIncomingItemCheck::refusal(const FlatJsonObject& item, qsizetype textLength) {
    return refusalOfMembers(item, textLength);
}

std::optional<qint64> RVIncomingItemCheck::exactId(const QJsonValue& value) {
    return exactIdOf(value);
}

std::optional<qint64> RVIncomingItemCheck::exactId(const FlatJsonValue& value) {
    return exactIdOf(value);
}

std::optional<QJsonObject> RVIncomingItemCheck::accepted(const QJsonObject& item, qsizetype textLength,
                                                         QString* refusal) {
    const auto checked = check(item, textLength, refusal);
    return checked ? std::optional<QJsonObject>(checked->withContent()) : std::nullopt;
}

QJsonObject RVIncomingItemCheck::Checked::withContent() const {
    if (!content.isObject()) {
        return item;
    }
    // The insert changes only this copy; item keeps its content as received.
    QJsonObject decoded = item;
    decoded.insert(QLatin1String("content"), content);
    return decoded;
}

std::optional<RVIncomingItemCheck::Checked>
RVIncomingItemCheck::check(const QJsonObject& item, qsizetype textLength, QString* refusal) {
    const auto refuse = [refusal](const QString& why) -> std::optional<Checked> {
        // Callers that do not need the reason may pass null.
        if (refusal) {
            *refusal = why;
        }
        return std::nullopt;
    };
    const qint64 code = RVPushedMessageDecoder::codeOf(item);
    if (code != RVPushedMessageDecoder::kCodeChatMessage && code != RVPushedMessageDecoder::kCodeNotice &&
        code != RVPushedMessageDecoder::kCodeRefreshNotice) {
        return Checked{item, QJsonValue(QJsonValue::Undefined)};
    }
    // Runs before the content is decoded, so an overlong item costs no decoding. The item is
    // serialised for measuring only when the caller gave no length.
    if (const auto why = refusalOfMembers(item, textLength >= 0 ? textLength : measuredLength(item))) {
        return refuse(*why);
    }
    const QJsonValue content = RVPushedMessageDecoder::decodedContent(item);
    if (!content.isObject()) {
        return refuse(QStringLiteral("content missing or not a JSON object"));
    }
    return Checked{item, content};
}

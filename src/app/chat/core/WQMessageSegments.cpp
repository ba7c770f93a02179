#include "WQMessageSegments.h"

#include <QJsonDocument>

namespace {

const QString kType = QStringLiteral("type");
const QString kMsg = QStringLiteral("msg");
const QString kUid = QStringLiteral("uid");

QString field(const QJsonObject& object, const QString& key) {
    return object.value(key).toVariant().toString();
}

// Whether the text from an opening brace to the end could be one flat object, the only shape a
// segment has: strings and plain values, no brace, bracket or backslash outside a string. This
// keeps the search below linear: a brace outside a string ends every scan that started before
// it, and a brace inside one starts a scan that sees the strings the other way round, so at most
// two scans are ever under way.
bool mayBeFlatObject(QByteArrayView text) {
    bool inString = false;
    for (qsizetype i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '}' || c == '[' || c == ']' || c == '\\') {
            return false;
        }
    }
    return !inString;
}

// The segment object that ends a piece (its closing brace cut off by the split), searched from
// the right so that braces in the text before it do not matter; -1 when there is none.
// The piece is encoded once and every candidate is checked in place before it is parsed: a text
// full of braces from a peer took minutes when each candidate copied and parsed the rest.
qsizetype segmentStart(const QString& piece, QJsonObject* object) {
    const QByteArray utf8 = piece.toUtf8();
    // '{' is one byte in UTF-8 and never part of a longer character.
    for (qsizetype pos = utf8.lastIndexOf('{'); pos >= 0;
         pos = pos == 0 ? -1 : utf8.lastIndexOf('{', pos - 1)) {
        const QByteArrayView candidate = QByteArrayView(utf8).sliced(pos);
        if (!mayBeFlatObject(candidate)) {
            continue;
        }
        const QJsonDocument doc = QJsonDocument::fromJson(candidate.toByteArray() + '}');
        if (doc.isObject() && doc.object().contains(kType)) {
            *object = doc.object();
            return QString::fromUtf8(utf8.constData(), pos).size();
        }
    }
    return -1;
}

std::optional<WQMessageSplitItem> itemFromSegment(const QJsonObject& object) {
    const std::optional<WQMessageSplitItem::Type> type = WQMessageSegments::typeOf(object);
    if (!type) {
        return std::nullopt;
    }
    WQMessageSplitItem item;
    item.messageSplitType = *type;
    switch (*type) {
    case WQMessageSplitItem::Text:
    case WQMessageSplitItem::Emoji:
    case WQMessageSplitItem::SizeDimension:
        item.content = field(object, kMsg);
        break;
    case WQMessageSplitItem::Quote:
        item.atUid = field(object, kUid);
        item.applyMsgid = field(object, QStringLiteral("id"));
        item.applyTime = field(object, QStringLiteral("time"));
        item.content = field(object, kMsg);
        break;
    case WQMessageSplitItem::Mention:
        item.atUid = field(object, kUid);
        item.atName = field(object, QStringLiteral("name"));
        break;
    }
    return item;
}

void appendText(QList<WQMessageSplitItem>& items, const QString& text) {
    if (text.isEmpty()) {
        return;
    }
    if (!items.isEmpty() && items.last().messageSplitType == WQMessageSplitItem::Text) {
        items.last().content += text;
        return;
    }
    WQMessageSplitItem item;
    item.content = text;
    items.append(item);
}

} // namespace

QString WQMessageSegments::typeText(WQMessageSplitItem::Type type) {
    return QString::number(quint64(type));
}

std::optional<WQMessageSplitItem::Type> WQMessageSegments::typeOf(const QJsonObject& segment) {
    static const QList<WQMessageSplitItem::Type> kTypes{
        WQMessageSplitItem::Text, WQMessageSplitItem::Emoji, WQMessageSplitItem::SizeDimension,
        WQMessageSplitItem::Quote, WQMessageSplitItem::Mention};
    const QString text = field(segment, kType);
    for (WQMessageSplitItem::Type type : kTypes) {
        if (text == typeText(type)) {
            return type;
        }
    }
    return std::nullopt;
}

QString WQMessageSegments::neutralise(const QString& text) {
    if (!text.contains(kTerminator)) {
        return text;
    }
    QString copy = text;
    return copy.replace(kTerminator, QStringLiteral(".^\u200B|"));
}

QString WQMessageSegments::segment(const QVariantMap& fields) {
    QJsonObject object;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        object.insert(it.key(), neutralise(it.value().toString()));
    }
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) + kTerminator;
}

QString WQMessageSegments::join(const QList<WQMessageSplitItem>& items) {
    QString content;
    // Adjacent runs are neutralised together: two halves of a terminator must not meet.
    QString pendingText;
    const auto flushText = [&] {
        content += neutralise(pendingText);
        pendingText.clear();
    };
    for (const WQMessageSplitItem& item : items) {
        if (item.messageSplitType == WQMessageSplitItem::Text) {
            pendingText += item.content;
            continue;
        }
        flushText();
        switch (item.messageSplitType) {
        case WQMessageSplitItem::Emoji:
            content += segment({{kType, typeText(WQMessageSplitItem::Emoji)}, {kMsg, item.content}});
            break;
        case WQMessageSplitItem::SizeDimension:
            content += segment({{kType, typeText(WQMessageSplitItem::SizeDimension)}, {kMsg, item.content}});
            break;
        case WQMessageSplitItem::Quote:
            content += segment({{kType, typeText(WQMessageSplitItem::Quote)},
                                {kUid, item.atUid},
                                {QStringLiteral("id"), item.applyMsgid},
                                {QStringLiteral("time"), item.applyTime},
                                {kMsg, item.content}});
            break;
        case WQMessageSplitItem::Mention:
            content += segment({{kType, typeText(WQMessageSplitItem::Mention)},
                                {kUid, item.atUid},
                                {QStringLiteral("name"), item.atName}});
            break;
        default:
            break;
        }
    }
    flushText();
    return content;
}

QList<WQMessageSplitItem> WQMessageSegments::parse(const QString& content) {
    QList<WQMessageSplitItem> items;
    const QStringList pieces = content.split(WQMessageSegments::kReaderSeparator);
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QString& piece = pieces.at(i);
        if (i == pieces.size() - 1) {
            appendText(items, piece);
            break;
        }
        QJsonObject object;
        const qsizetype start = segmentStart(piece, &object);
        if (start < 0) {
            appendText(items, piece + WQMessageSegments::kReaderSeparator);
            continue;
        }
        appendText(items, piece.left(start));
        if (auto item = itemFromSegment(object)) {
            if (item->messageSplitType == WQMessageSplitItem::Text) {
                appendText(items, item->content);
            } else {
                items.append(*item);
            }
        }
    }
    return items;
}

QList<QJsonObject> WQMessageSegments::segmentObjects(const QString& content) {
    QList<QJsonObject> objects;
    const QStringList pieces = content.split(WQMessageSegments::kReaderSeparator);
    for (qsizetype i = 0; i + 1 < pieces.size(); ++i) {
        const QJsonDocument doc = QJsonDocument::fromJson((pieces.at(i) + QLatin1Char('}')).toUtf8());
        if (doc.isObject()) {
            objects.append(doc.object());
        }
    }
    return objects;
}

#pragma once

#include "FlatJsonObject.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// The limits a message item from the server must meet before anything of it is stored, the
// same whether it was pushed live or fetched by the offline sync.
class RVIncomingItemCheck {
public:
    // No genuine item comes near this many characters of JSON text; a longer one is refused (a
    // pushed text before it is even decoded).
    static constexpr qsizetype kMaxItemTextLength = 256 * 1024;
    // A client guid is 32 hex digits, and the server takes none longer than this from a sender:
    // a longer one is no identity of a message.
    static constexpr qsizetype kMaxGuidLength = 64;

    // The item, with its "content" decoded to an object, when it may be stored; nullopt (and
    // the reason in *refusal) when it must be dropped. textLength is the length of the text the
    // item arrived as; -1 measures the item itself. Items of codes other than 5, 2 and 1 are
    // let through untouched: nobody stores them.
    [[nodiscard]] static std::optional<QJsonObject> accepted(const QJsonObject& item, qsizetype textLength,
                                                             QString* refusal);

    // The same check, with the decoded content beside the item as it came instead of put back
    // into a copy of it (which copies the whole item for every message).
    struct Checked {
        QJsonObject item;   // as received; "content" still the text it came as
        QJsonValue content; // the decoded content object; undefined for the codes let through
        // The item with its content decoded, for readers that take it that way.
        [[nodiscard]] QJsonObject withContent() const;
    };
    [[nodiscard]] static std::optional<Checked> check(const QJsonObject& item, qsizetype textLength,
                                                      QString* refusal);

    // The same check of a chat message item read without a document, whose content was read as
    // an object already: the reason it must be dropped, or nullopt when it may be stored.
    [[nodiscard]] static std::optional<QString> refusal(const FlatJsonObject& item, qsizetype textLength);

    // A whole number from 0 to 2^63-1, as a JSON number or decimal text; nullopt otherwise, so
    // a value beyond the range is never wrapped or rounded into a different id.
    [[nodiscard]] static std::optional<qint64> exactId(const QJsonValue& value);
    [[nodiscard]] static std::optional<qint64> exactId(const FlatJsonValue& value);
};

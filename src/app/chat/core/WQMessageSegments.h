#pragma once

#include "WQMessageSplitItem.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// The segment text of a message's content: plain text runs as they stand, every other piece a
// compact JSON object followed by ".^|". Readers split on "}.^|", so no text written here may
// carry the terminator.
class WQMessageSegments {
public:
    static inline const QString kTerminator = QStringLiteral(".^|");
    // What readers split a content on: a segment's closing brace and the terminator.
    static inline const QString kReaderSeparator = QStringLiteral("}.^|");

    // The text with every terminator broken by an invisible zero-width space, so that a typed
    // ".^|" can never close a forged segment; every typed character stays.
    [[nodiscard]] static QString neutralise(const QString& text);

    // The "type" text a segment of the type carries: "0", "2", "3", "9" or "10".
    [[nodiscard]] static QString typeText(WQMessageSplitItem::Type type);
    // The type a segment object names (its "type" as text or as a number); none for a missing
    // or unknown one.
    [[nodiscard]] static std::optional<WQMessageSplitItem::Type> typeOf(const QJsonObject& segment);

    // One segment: the fields (string values, neutralised) as compact JSON, then the terminator.
    [[nodiscard]] static QString segment(const QVariantMap& fields);

    // The content of the pieces in order: text runs neutralised as they stand, the others as
    // segments. Size dimensions are written as "3" segments.
    [[nodiscard]] static QString join(const QList<WQMessageSplitItem>& items);

    // Reads a content back into pieces. Adjacent text is merged into one run; a piece that does
    // not parse as a segment stays text, terminator included; unknown segment types are dropped.
    [[nodiscard]] static QList<WQMessageSplitItem> parse(const QString& content);

    // The JSON objects of the content's segments, in order, as the bubbles' readers find them.
    [[nodiscard]] static QList<QJsonObject> segmentObjects(const QString& content);
};

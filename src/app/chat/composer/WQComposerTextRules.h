#pragma once

#include "RichAttributedString.h"
#include "WQInputTextRun.h"
#include "WQMessageSplitItem.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The composer's text rules that need no widget: face tokens at the end of the text, whole
// characters, and the length cap.
class WQComposerTextRules {
public:
    // "[name]" with a name of a-z, A-Z, 0-9 and U+4E00..U+9FA5.
    static inline const QString kFacePattern = QStringLiteral("\\[[a-zA-Z0-9\\x{4e00}-\\x{9fa5}]+\\]");

    // The length of the face token that ends the text, when the last token of the text ends
    // there and is one of the known faces; else 0.
    [[nodiscard]] static qsizetype faceTokenLengthAtEnd(const QString& text, const QStringList& faceList);
    // The length of the last user-perceived character (a whole emoji or surrogate pair).
    [[nodiscard]] static qsizetype lastComposedCharacterLength(const QString& text);
    // Where to cut a text of `length` units at `cap` so no surrogate pair is split: cap, or
    // one less when the unit before the cut opens a pair; length when it is within the cap.
    [[nodiscard]] static qsizetype cutIndex(const QString& text, qsizetype cap);

    // The composer's text as runs for sending: mention chips and emoji pictures as they are, and
    // every known face token of the typed text as an emoji of that face, so it goes out as an
    // emoji segment (which the bubbles show as the same face).
    [[nodiscard]] static QList<WQInputTextRun> inputRuns(const RichAttributedString& text,
                                                         const QStringList& faceList);
    // The segment content of a composed text, led by the quote when there is one.
    [[nodiscard]] static QString messageContent(const RichAttributedString& text, const QStringList& faceList,
                                                const std::optional<WQMessageSplitItem>& quote);
    // The quote piece of a reply to a message: sender, msgid and time as decimal texts.
    [[nodiscard]] static WQMessageSplitItem quoteItem(qint64 fromId, qint64 msgid, qint64 msgTime,
                                                      const QString& text);

    // An emoji run's file name carries a 4-character group prefix before the face name.
    static inline const QString kFaceFilePrefix = QStringLiteral("face");
};

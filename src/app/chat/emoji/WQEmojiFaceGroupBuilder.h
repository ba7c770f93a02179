#pragma once

#include "WQEmojiGroup.h"

#include "RVEmojiDBHelper.h"

#include <QHash>
#include <QStringList>

// Builds the keyboard's face group from the shipped lists and the recent-emoji rows. Pure: the
// caller reads the lists and the table.
class WQEmojiFaceGroupBuilder {
public:
    static constexpr qsizetype kRecentCount = 7;

    // One face (type 0, group "1") per "[name]" code, in list order.
    [[nodiscard]] static WQEmojiRow faces(const QStringList& faceList);
    // One system emoji (type 1, group "1") per key, ordered by the key's leading whole number
    // (0 when it has none), ascending; the list's order breaks ties.
    [[nodiscard]] static WQEmojiRow systemEmoji(const QList<std::pair<QString, QString>>& emojisList);
    // The stored rows as given (most used first), a system emoji showing the character listed
    // now for its key; then faces not among them, until the row holds 7. No stored row: the
    // first 7 faces.
    [[nodiscard]] static WQEmojiRow recentRow(const RVEmojiList& stored, const WQEmojiRow& faces,
                                              const QHash<QString, QString>& emojiCache);
    // The group itself: type 0, group "0", the face-bar icon, with the three rows.
    [[nodiscard]] static std::shared_ptr<const WQEmojiGroup>
    faceGroup(WQEmojiRow faces, WQEmojiRow systemEmoji, WQEmojiRow recent);

    [[nodiscard]] static qint64 leadingNumber(const QString& key);
};

#pragma once

#include "orm/Binding.h"

#include <QString>

// One emoji, face or sticker of the emoji keyboard; also the row of "RecentEmojiTable",
// keyed by emojiName.
struct WQEmoji {
    qint64 type = 0; // 0 face, 1 system emoji, 3 fun sticker, 4 collected sticker, 5 collected lead
    QString groupID;
    QString emojiID;
    QString emojiName;
    QString emojiURL;
    QString emojiGifURL;
    QString emojiMD5;
    QString emojiSize;
    QString emojiW;
    QString emojiH;
    bool isSelected = false; // not stored
    int useCount = 0;
    qint64 addTime = 0; // seconds of the last use

    // Kept from "/Documents" on when the path lies in a documents folder; read back under the
    // current home. Emoji character texts pass through unchanged.
    void setEmojiPath(const QString& path);
    [[nodiscard]] QString emojiPath() const;

    static const orm::Binding<WQEmoji>& binding();

    // Column handles for conditions, orders and update lists.
    struct Columns {
        static inline const orm::Column emojiName{QStringLiteral("emojiName")};
        static inline const orm::Column type{QStringLiteral("type")};
        static inline const orm::Column groupID{QStringLiteral("groupID")};
        static inline const orm::Column emojiID{QStringLiteral("emojiID")};
        static inline const orm::Column emojiPath{QStringLiteral("emojiPath")};
        static inline const orm::Column emojiURL{QStringLiteral("emojiURL")};
        static inline const orm::Column emojiGifURL{QStringLiteral("emojiGifURL")};
        static inline const orm::Column emojiMD5{QStringLiteral("emojiMD5")};
        static inline const orm::Column emojiSize{QStringLiteral("emojiSize")};
        static inline const orm::Column emojiW{QStringLiteral("emojiW")};
        static inline const orm::Column emojiH{QStringLiteral("emojiH")};
        static inline const orm::Column useCount{QStringLiteral("useCount")};
        static inline const orm::Column addTime{QStringLiteral("addTime")};
    };

private:
    QString m_emojiPath;
};

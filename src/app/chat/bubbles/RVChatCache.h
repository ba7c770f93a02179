#pragma once

#include "UserSession.h"
#include "WQChatTextMeasure.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QSizeF>
#include <QString>

#include <memory>

struct RVContactItem;
struct RVMessageItem;

// What the chat rows would otherwise work out again whenever a row scrolls in or the table
// reloads: a message's display text, the text of a quoted reply, a message's picture, the
// contact a row shows and the measured size of a text. Empty results are never kept, so a miss
// on them is worked out again. The caches hold the signed-in user's names, avatars and
// pictures, so they are emptied when the session ends. Main thread only.
class RVChatCache : public UserSessionService {
public:
    static RVChatCache& shared();

    // The text a bubble shows: for a text message the display text of its segments (a quoted
    // reply left out, mentions as "@name", faces as their codes), for other kinds the content.
    // The cache type only tells keys apart (every caller passes 0).
    QString contentCacheWithMessage(const RVMessageItem& message, quint64 messageCacheType = 0);
    // The quoted replies of a content: for each, "“", the quoted sender's name, a blank, the
    // quote's time, a line feed and the quoted text. disID: the group id in group chats, else 0.
    [[nodiscard]] QString applyContentStringWithContent(const QString& content, qint64 disID) const;
    // The same, kept by content.
    QString applyContentCacheWithContent(const QString& content, qint64 disID);
    // The picture of an image or file message from the user's picture folders, no larger than
    // the largest picture bubble shows it (keeping its aspect ratio); null when absent.
    QImage imageCacheWithMessage(const RVMessageItem& message);
    // The contact a row of this message shows: the conversation's partner, or in a group chat
    // the sender of someone else's message. Null when the store has none.
    std::shared_ptr<const RVContactItem> chatUserCacheWithMessage(const RVMessageItem& message,
                                                                  qint64 chatType);
    // The size the text needs in the bubble's label at this font size within the width. The
    // font size is not part of the key: every bubble measures at 16. A text longer than
    // kLongText is measured away from the window's thread: until it has been, the answer is the
    // height of one line, and kTextsMeasuredNotification is posted (once per turn of the event
    // loop) when sizes have come in.
    QSizeF sizeCacheWithFont(double fontSize, const QString& content, int maxWidth);
    // Whether the size is measured (a long text's may still be on its way).
    [[nodiscard]] bool hasSizeCacheWithFont(const QString& content, int maxWidth) const;

    // A long text laid out for a bubble's label of the style, width points wide, away from the
    // window's thread: null until it has been, and kTextsLaidOutNotification is posted (once per
    // turn of the event loop) when layouts have come in. The last few are kept.
    std::shared_ptr<const WQQelAttributedLabel::LaidOutText>
    laidOutTextWithStyle(const WQChatTextMeasure::Style& style, const QString& text, int width);

    // Characters beyond which a text's layout costs more than a frame.
    static constexpr qsizetype kLongText = 2000;
    // Laid-out long texts kept: a screen holds a few bubbles, and each holds its text's layout
    // (some megabytes for the longest), so both their number and their characters are bounded.
    static constexpr std::size_t kLaidOutTexts = 8;
    static constexpr qsizetype kLaidOutCharacters = 1'000'000;
    static inline const QString kTextsMeasuredNotification = QStringLiteral("RVChatCacheDidMeasureTexts");
    // A layout changes no row's height: the labels waiting for it take it without a reload.
    static inline const QString kTextsLaidOutNotification = QStringLiteral("RVChatCacheDidLayOutTexts");

    // The picture a media bubble shows for a message now; the media browser shows it while it
    // loads the full one. A null image forgets it.
    void setThumbnailForCell(const QString& guid, const QImage& image);
    [[nodiscard]] QImage thumbnailForCell(const QString& guid) const;

    void userSessionDidEnd() override;

    // How many texts were laid out to measure them, since the start (for tests and benchmarks).
    [[nodiscard]] quint64 measureCount() const { return m_measureCount; }

    // Entry limits: far above one conversation's rows, so eviction only bounds long sessions.
    static constexpr int kTextEntries = 50000;
    // Pictures are kept at most at the size a bubble shows them: this holds a few screens of
    // the largest bubbles at a scale of 2.
    static constexpr int kImageCostKiB = 8 * 1024;

private:
    RVChatCache();
    // A text and the width it is measured at. The text is shared, not copied: a long one's key
    // would otherwise cost a copy of it at every look-up.
    struct SizeKey {
        QString content;
        int maxWidth = 0;
        friend bool operator==(const SizeKey&, const SizeKey&) = default;
        friend size_t qHash(const SizeKey& key, size_t seed = 0) {
            return qHashMulti(seed, key.content, key.maxWidth);
        }
    };
    // Measures a long text on the thread pool; the size comes back to didMeasureLater().
    void measureLater(double fontSize, const SizeKey& key);
    void didMeasureLater(const SizeKey& key, QSizeF size, quint64 session);
    // Posts the notification once in the next turn of the event loop, however often asked meanwhile.
    void announceSoon(const QString& name, bool& pending);
    struct LaidOutEntry {
        WQChatTextMeasure::Style style;
        QString text;
        int width = 0;
        std::shared_ptr<const WQQelAttributedLabel::LaidOutText> laidOut; // null while on its way
    };

    QCache<QString, QString> m_msgContentCache{kTextEntries};
    QCache<QString, QString> m_applyContentCache{kTextEntries};
    QCache<QString, QImage> m_msgImageCache{kImageCostKiB};
    QCache<QString, QImage> m_thumbnailCache{kImageCostKiB};
    QHash<QString, std::shared_ptr<const RVContactItem>> m_chatUserCache;
    QCache<SizeKey, QSizeF> m_msgSizeCache{kTextEntries};
    quint64 m_measureCount = 0;
    QSet<SizeKey> m_pendingSizes;             // long texts being measured
    std::vector<LaidOutEntry> m_laidOutTexts; // most recently asked first
    quint64 m_session = 0;                    // a measure of an ended session is dropped
    bool m_measuredPostPending = false;
    bool m_laidOutPostPending = false;
};

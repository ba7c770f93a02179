/*
 * Keeps what chat bubbles need and is costly to derive: display and quoted texts, shrunken
 * pictures, contacts, text sizes and finished layouts. Most lookups compute on a miss and answer
 * at once; long texts and layouts are worked out in the background, and a notification on the main
 * thread says when to ask again. The containers have no lock, so they are touched on the main
 * thread only, and background jobs work on copies. Each job carries the number of the session it
 * began in, and its answer is dropped if that session has ended.
 */
#include "RVChatCache.h"

#include "DeviceProfile.h"
#include "Dispatch.h"
#include "JsonConversion.h"
#include "JsonReader.h"
#include "MemoryRelease.h"
#include "NotificationCenter.h"
#include "RVContactItem.h"
#include "RVContactListDBHelper.h"
#include "RVDateHelper.h"
#include "RVFileManagerHelper.h"
#include "RVMessageItem.h"
#include "RVSignedInAccount.h"
#include "UIFontCustomFont.h"
#include "WQChatTextMeasure.h"
#include "WQMessageDisplayText.h"
#include "WQMessageSegments.h"
#include "WQMessageUtility.h"
#include "WQNameUtility.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QJsonObject>
#include <QScreen>
#include <QThread>
#include <QtMath>

#include <algorithm>

namespace {

QString quoteSenderName(qint64 uid, qint64 disID) {
    return disID < 1 ? WQNameUtility::selectNameShowInPerson(uid)
                     : WQNameUtility::selectNameShowInDiscuss(uid, disID);
}

// The box a picture bubble is laid out in at its largest (see calculateCellVideoSizeWithMessage),
// in device pixels of the sharpest screen.
QSize largestBubblePicture() {
    // On a 375 x 667 screen at ratio 2 the box is 255 x 222.3 points, which rounds up to 510 x 445
    // pixels.
    const DeviceProfile& screen = DeviceProfile::current();
    qreal ratio = 1;
    for (const QScreen* shown : QGuiApplication::screens()) {
        ratio = std::max(ratio, shown->devicePixelRatio());
    }
    const double width = std::max(screen.screenWidth / 2.0, screen.screenWidth * 17.0 / 25.0);
    const double height = screen.screenHeight / 3.0;
    return {qCeil(width * ratio), qCeil(height * ratio)};
}

// The picture scaled down until it just covers the largest bubble, so that a bubble of any
// shape still draws it without enlarging it; never scaled up.
QImage shrunkForBubble(const QImage& image) {
    const QSize box = largestBubblePicture();
    // The larger factor makes the picture cover the box on both sides. A 4000 x 3000 picture and a
    // 510 x 445 box give 0.1275 and 0.1483, so the result is 593 x 445. The image must not be
    // null, since its zero width would be a divisor; the caller checks that.
    const double factor =
        std::max(double(box.width()) / image.width(), double(box.height()) / image.height());
    if (factor >= 1) {
        return image;
    }
    const QSize size(std::max(1, qRound(image.width() * factor)),
                     std::max(1, qRound(image.height() * factor)));
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

RVChatCache& RVChatCache::shared() {
    // Made on first use and never destroyed, so background jobs can hold a plain pointer to it.
    static RVChatCache* cache = [] {
        auto* made = new RVChatCache;
        UserSession::addService(made);
        return made;
    }();
    return *cache;
}

RVChatCache::RVChatCache() = default;

QString RVChatCache::contentCacheWithMessage(const RVMessageItem& message, quint64 messageCacheType) {
    // The type only keeps entries apart; it does not change how the text is made.
    const QString key = QStringLiteral("%1_%2").arg(message.guid).arg(messageCacheType);
    if (const QString* cached = m_msgContentCache.object(key)) {
        return *cached;
    }
    // A text message is shown as its display text, never as its raw segments.
    QString content = message.msgType == RVMessageKind::Text
                          ? WQMessageDisplayText::displayText(message.content)
                          : message.content;
    // Empty texts are not stored, so the next request looks at the message again.
    if (!content.isEmpty()) {
        // The cache owns the inserted copy and may evict it at any insertion, which is why callers
        // get a value and not a pointer.
        m_msgContentCache.insert(key, new QString(content));
    }
    return content;
}

// Builds the text of the quotes in a message: for each quote the sender's name and the time on one
// line, the quoted text on the next. Pieces that are not valid quote segments are skipped, and
// further quotes are appended directly after the last.
QString RVChatCache::applyContentStringWithContent(const QString& content, qint64 disID) const {
    // Only an object can be a segment: a text without a brace, however long, is not split.
    if (!content.contains(QLatin1Char('{'))) {
        return {};
    }
    QString text;
    for (const QStringView piece : QStringView(content).split(WQMessageSegments::kReaderSeparator)) {
        const QStringView opening = piece.trimmed();
        if (!opening.startsWith(QLatin1Char('{'))) {
            continue;
        }
        // Splitting took the closing brace away, so it is put back before the piece is parsed.
        const QVariant parsed = rv_JSONObject(QVariant(piece.toString() + QLatin1Char('}')));
        if (parsed.typeId() != QMetaType::QVariantMap) {
            continue;
        }
        const QJsonObject segment = QJsonObject::fromVariantMap(parsed.toMap());
        if (WQMessageSegments::typeOf(segment) != WQMessageSplitItem::Quote) {
            continue;
        }
        // Stays 0 if the segment has no readable uid, which the test below then rejects.
        qint64 uid = 0;
        JsonReader::toInt64(segment.value(QStringLiteral("uid")), uid);
        if (uid < 1) {
            continue;
        }
        QString quoted;
        JsonReader::toText(segment.value(QStringLiteral("msg")), quoted);
        text += QStringLiteral("“") + quoteSenderName(uid, disID) + QLatin1Char(' ') +
                RVDateHelper::cellDisplayTime(segment.value(QStringLiteral("time")).toVariant()) +
                QLatin1Char('\n') + WQMessageDisplayText::displayText(quoted);
    }
    return text;
}

QString RVChatCache::applyContentCacheWithContent(const QString& content, qint64 disID) {
    const QString key = QStringLiteral("APPLY_") + content;
    if (const QString* cached = m_applyContentCache.object(key)) {
        return *cached;
    }
    QString text = applyContentStringWithContent(content, disID);
    // A text without quotes is not remembered; for ordinary text the brace test makes asking again
    // cheap.
    if (!text.isEmpty()) {
        m_applyContentCache.insert(key, new QString(text));
    }
    return text;
}

QImage RVChatCache::imageCacheWithMessage(const RVMessageItem& message) {
    if (const QImage* cached = m_msgImageCache.object(message.guid)) {
        return *cached;
    }
    // The last part of the address is the file's name: "a/b/c.jpg" gives "c.jpg". The message's
    // own filename is only a fallback, tried when that file yields no picture.
    const QString fileName = message.fileurl.section(QLatin1Char('/'), -1);
    QImage image = RVFileManagerHelper::readFileOfCurrentUserAsImageWithFilename(fileName);
    if (image.isNull() && !message.filename.isEmpty()) {
        image = WQMessageUtility::readLocalImageCacheWithFilename(message.filename);
    }
    // A picture that cannot be read yet is not stored, so a later request finds it once its file
    // is there.
    if (!image.isNull()) {
        image = shrunkForBubble(image);
        // The cost is the size in KiB: 600 x 400 pixels of 4 bytes cost 937. The minimum of 1
        // keeps tiny pictures from counting as free.
        m_msgImageCache.insert(message.guid, new QImage(image),
                               int(std::max<qsizetype>(1, image.sizeInBytes() / 1024)));
    }
    return image;
}

std::shared_ptr<const RVContactItem> RVChatCache::chatUserCacheWithMessage(const RVMessageItem& message,
                                                                           qint64 chatType) {
    // In a group each sender is a contact of their own; elsewhere the row shows the partner.
    const bool groupSender = chatType == 2 && !message.isMyMsg;
    const QString key = groupSender ? QStringLiteral("%1_%2").arg(message.chatId).arg(message.fromId)
                                    : QString::number(message.chatId);
    if (const auto it = m_chatUserCache.constFind(key); it != m_chatUserCache.constEnd()) {
        return *it;
    }
    std::shared_ptr<const RVContactItem> contact;
    if (groupSender) {
        contact = RVContactListDBHelper::selectContactWithGroupId(message.chatId, message.fromId);
    } else {
        // Without a signed-in seller account the partner is looked up with a service uid of 0.
        const auto account = RVSignedInAccount::current();
        const qint64 serviceUid =
            account && account->sellerInfo ? account->sellerInfo->serviceUid.toLongLong() : 0;
        contact = RVContactListDBHelper::selectConversationPartner(message.chatId, serviceUid);
    }
    // Only contacts that were found are kept, so an unknown one is looked up again next time.
    if (contact) {
        m_chatUserCache.insert(key, contact);
    }
    return contact;
}

bool RVChatCache::hasSizeCacheWithFont(const QString& content, int maxWidth) const {
    // Empty text counts as cached because sizeCacheWithFont answers it without measuring.
    return content.isEmpty() || m_msgSizeCache.contains(SizeKey{content, maxWidth});
}

QSizeF RVChatCache::sizeCacheWithFont(double fontSize, const QString& content, int maxWidth) {
    if (content.isEmpty()) {
        return {};
    }
    const SizeKey key{content, maxWidth};
    if (const QSizeF* cached = m_msgSizeCache.object(key)) {
        return *cached;
    }
    if (content.size() > kLongText) {
        measureLater(fontSize, key);
        return {double(maxWidth), QFontMetricsF(UIFontCustomFont::systemFontOfSize(fontSize)).height()};
    }
    ++m_measureCount;
    const QSizeF size = WQChatTextMeasure::preferredSize(fontSize, content, maxWidth);
    m_msgSizeCache.insert(key, new QSizeF(size));
    return size;
}

void RVChatCache::measureLater(double fontSize, const SizeKey& key) {
    // Rows may ask again on every layout; while a measurement is pending they start no second one.
    if (m_pendingSizes.contains(key)) {
        return;
    }
    m_pendingSizes.insert(key);
    ++m_measureCount;
    const WQChatTextMeasure::Style style = WQChatTextMeasure::style(fontSize);
    // The cache lives as long as the process, so the answer may always come back to it.
    dispatch::globalAsync([this, style, key, session = m_session] {
        const QSizeF size = WQChatTextMeasure::preferredSize(style, key.content, key.maxWidth);
        dispatch::mainAsync([this, key, size, session] { didMeasureLater(key, size, session); });
    });
}

void RVChatCache::didMeasureLater(const SizeKey& key, QSizeF size, quint64 session) {
    // Returns before touching m_pendingSizes: the session's end has emptied it, and an entry for
    // the same key would belong to the new session's own job.
    if (session != m_session) {
        return;
    }
    m_pendingSizes.remove(key);
    m_msgSizeCache.insert(key, new QSizeF(size));
    announceSoon(kTextsMeasuredNotification, m_measuredPostPending);
}

// Returns the layout if it is ready. Null means it is still being made, and the caller asks again
// after kTextsLaidOutNotification. The list runs from the most to the least recently used text.
std::shared_ptr<const WQQelAttributedLabel::LaidOutText>
RVChatCache::laidOutTextWithStyle(const WQChatTextMeasure::Style& style, const QString& text, int width) {
    const auto found =
        std::find_if(m_laidOutTexts.begin(), m_laidOutTexts.end(), [&](const LaidOutEntry& entry) {
            return entry.width == width && entry.text == text && entry.style == style;
        });
    if (found != m_laidOutTexts.end()) {
        // Brings the hit to the front and moves those before it back by one: a hit on C turns A,
        // B, C into C, A, B.
        std::rotate(m_laidOutTexts.begin(), found, found + 1);
        return m_laidOutTexts.front().laidOut;
    }
    // The entry goes in before its layout exists, so a repeated request finds it and gets null
    // instead of starting another job.
    m_laidOutTexts.insert(m_laidOutTexts.begin(), LaidOutEntry{style, text, width, nullptr});
    qsizetype characters = 0;
    // Sums the lengths from the front and cuts at the first entry that passes the limit, dropping
    // all behind it. With a limit of 10, lengths 4, 5, 3 and 2 add up to 4, 9 and 12, so the last
    // two go. The front entry is exempt, so a text longer than the whole limit can still be laid
    // out.
    const auto kept =
        std::find_if(m_laidOutTexts.begin(), m_laidOutTexts.end(), [&](const LaidOutEntry& entry) {
            characters += entry.text.size();
            return characters > kLaidOutCharacters && &entry != &m_laidOutTexts.front();
        });
    m_laidOutTexts.erase(kept, m_laidOutTexts.end());
    // Each call adds one entry, so removing one is enough to keep the count within the limit.
    if (m_laidOutTexts.size() > kLaidOutTexts) {
        m_laidOutTexts.pop_back();
    }
    // Asked here, on the window's thread: a layout may still run while the application ends.
    QThread* drawing = QThread::currentThread();
    dispatch::globalAsync([this, style, text, width, drawing, session = m_session] {
        auto laidOut = std::make_shared<const WQQelAttributedLabel::LaidOutText>(
            WQChatTextMeasure::layOut(style, text, width, drawing));
        dispatch::mainAsync([this, style, text, width, session, laidOut] {
            if (session != m_session) {
                return;
            }
            // Still asked for (a text pushed out meanwhile is dropped with its layout).
            for (LaidOutEntry& entry : m_laidOutTexts) {
                // A text pushed out and asked for again has two jobs under way. The first answer
                // fills the entry; the second finds none empty and is dropped.
                if (!entry.laidOut && entry.width == width && entry.text == text && entry.style == style) {
                    entry.laidOut = laidOut;
                    announceSoon(kTextsLaidOutNotification, m_laidOutPostPending);
                    return;
                }
            }
        });
    });
    return nullptr;
}

// Gathers results that arrive close together into one notification. The flag is a member taken by
// reference, which holds because the cache is never destroyed.
void RVChatCache::announceSoon(const QString& name, bool& pending) {
    if (pending) {
        return;
    }
    pending = true;
    dispatch::mainAsync([name, &pending] {
        // Cleared before posting, so results caused by a listener can queue a notification of
        // their own.
        pending = false;
        NotificationCenter::defaultCenter().post(name);
    });
}

void RVChatCache::setThumbnailForCell(const QString& guid, const QImage& image) {
    if (image.isNull()) {
        m_thumbnailCache.remove(guid);
        return;
    }
    m_thumbnailCache.insert(guid, new QImage(image), int(std::max<qsizetype>(1, image.sizeInBytes() / 1024)));
}

QImage RVChatCache::thumbnailForCell(const QString& guid) const {
    const QImage* image = m_thumbnailCache.object(guid);
    return image ? *image : QImage();
}

void RVChatCache::userSessionDidEnd() {
    m_thumbnailCache.clear();
    m_msgContentCache.clear();
    m_applyContentCache.clear();
    m_msgImageCache.clear();
    m_chatUserCache.clear();
    m_msgSizeCache.clear();
    m_pendingSizes.clear();
    m_laidOutTexts.clear();
    // Jobs still running carry the old number, so their answers cannot bring the ended session's
    // texts back into the emptied caches.
    ++m_session;
    memory_release::returnFreedMemorySoon();
}

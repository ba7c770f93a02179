/*
 * Builds message guids, the chat list's summary line and the addresses of resized pictures. The
 * guid path shares one atomic counter between threads, while the address functions work on their
 * arguments alone and append a size suffix plus an extension to the full original URL.
 */
#include "RVMessageFormat.h"

#include "Clock.h"
#include "RVMessageItem.h"
#include "RVMessageKindLabels.h"
#include "RVSignedInUser.h"
#include "StringHash.h"

#include <atomic>

namespace {

std::atomic<qint64> g_lastGuidMs{0};

// The current millisecond, moved past the last one handed out.
qint64 uniqueMilliseconds() {
    const qint64 now = Clock::nowMs();
    qint64 last = g_lastGuidMs.load();
    qint64 next = 0;
    // A failed exchange reloads last with the current value, so next is worked out afresh on each
    // turn and two threads cannot take the same number. With last at 1000 and the clock at 1000 or
    // set back to 990, the result is 1001.
    do {
        next = now > last ? now : last + 1;
    } while (!g_lastGuidMs.compare_exchange_weak(last, next));
    return next;
}

QString lastDotPiece(const QString& url) {
    return url.section(QLatin1Char('.'), -1);
}

} // namespace

QString RVMessageFormat::createGuidString(const QString& seed, const QString& msgType, qint64 chatUser) {
    // The seed is filled in last: chained arg() calls also replace place markers inside text
    // inserted earlier, so a seed containing "%4" would be altered if it went in sooner.
    const QString text = QStringLiteral("%1_%2_3_%3_%4_%5")
                             .arg(RVSignedInUser::uid())
                             .arg(chatUser)
                             .arg(msgType.isNull() ? QStringLiteral("(null)") : msgType)
                             .arg(uniqueMilliseconds())
                             .arg(seed.isNull() ? QStringLiteral("(null)") : seed);
    return Hash(text).left(32);
}

QString RVMessageFormat::displayMessageTextContent(const RVMessageItem& message) {
    return RVMessageKindLabels::conversationLine(message);
}

QString RVMessageFormat::resizeImageSizeWithImageUrl(const QString& url, int quality) {
    const QString extension = lastDotPiece(url);
    if (url.isEmpty() || extension == QLatin1String("gif") || extension == QLatin1String("GIF")) {
        return url;
    }
    // Quality 0 keeps the extension exactly as written, without the lower-casing and video
    // handling below.
    if (quality == 0) {
        return url + QStringLiteral("_960x960.") + extension;
    }
    static const QStringList videoExtensions{
        QStringLiteral("avi"), QStringLiteral("wmv"),   QStringLiteral("mpg"), QStringLiteral("mpeg"),
        QStringLiteral("mov"), QStringLiteral("flash"), QStringLiteral("mp4")};
    QString lower = extension.toLower();
    // A video's address is turned into that of a jpg: "a.MOV" at quality 2 gives
    // "a.MOV_960x960_90.jpg".
    if (videoExtensions.contains(lower)) {
        lower = QStringLiteral("jpg");
    }
    // Only quality 2 asks for the fine picture; every other quality gets the small one.
    return url + (quality == 2 ? QStringLiteral("_960x960_90.") : QStringLiteral("_960x960_40.")) + lower;
}

QString RVMessageFormat::resizeGifImageWithUrl(const QString& url) {
    if (url.isEmpty()) {
        return url;
    }
    return url + QStringLiteral("_240x240.") + lastDotPiece(url);
}

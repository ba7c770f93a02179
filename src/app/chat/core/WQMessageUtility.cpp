/*
 * Builds and reads the segment text in which message content is stored, and works out display
 * sizes, one-line summaries, file names and local picture files for chat messages. Composer runs
 * are split into items, which WQMessageSegments joins into content; a size content goes the other
 * way, through imageJsonDataParserSize and sizeFromContent into the image or video limits. Text
 * messages are summarised by WQMessageDisplayText, while other kinds take their own routes. The
 * three picture writers share saveInto and differ only in the folder, and
 * readLocalImageCacheWithFilename looks in two of those folders. No state is kept between calls.
 */
#include "WQMessageUtility.h"

#include "WQMessageDisplayText.h"
#include "WQMessageSegments.h"

#include "Clock.h"
#include "DeviceProfile.h"
#include "Log.h"
#include "Paths.h"
#include "RVFileManagerHelper.h"
#include "RVMessageFormat.h"
#include "RVMessageItem.h"
#include "RVMessageKindLabels.h"
#include "StringHash.h"
#include "WQEmoji.h"

#include <QFileInfo>
#include <QSaveFile>

#include <cmath>
#include <limits>

namespace {

// 5 × 1024 × 1024. A size equal to it already counts as large, because judgeImageUrl keeps the
// plain address only below it.
constexpr qint64 kLargeEmojiBytes = 5'242'880;

// Keeps six decimals, so a height of 82.5 becomes "82.500000"; videoSize gives whole numbers
// instead. Callers that read these texts must accept both forms.
QStringList sizeTexts(double width, double height) {
    return {QString::asprintf("%f", width), QString::asprintf("%f", height)};
}

// Width and height of a size content as 32-bit floats; 0 for a missing dimension or one that is
// not a finite number ("inf", "nan"), which no size arithmetic survives.
std::pair<float, float> sizeFromContent(const QString& content) {
    const QStringList size = WQMessageUtility::imageJsonDataParserSize(content);
    // The parser gives two texts or none, so one missing dimension zeroes both.
    if (size.size() != 2) {
        return {0.0f, 0.0f};
    }
    // toFloat gives 0 for text that is not a number, so "abc" ends like a missing dimension. The
    // callers take 0 as an unknown size and fall back to their defaults.
    const auto dimension = [](const QString& text) {
        const float value = text.toFloat();
        return std::isfinite(value) ? value : 0.0f;
    };
    return {dimension(size.at(0)), dimension(size.at(1))};
}

// The whole part of a dimension, held at the ends of int: a peer may send any number.
int wholeDimension(float value) {
    constexpr float kIntEnd = 2147483648.0f; // 2^31, exact as a float
    // Converting a float outside the range of int is undefined in C++, so the ends are tested
    // first. The upper test includes 2^31 because int stops one below it; the lower one is strict
    // because -2^31 itself still fits.
    if (value >= kIntEnd) {
        return std::numeric_limits<int>::max();
    }
    if (value < -kIntEnd) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(value);
}

// Fits a video into half the screen width when it is wider than high, otherwise into a third of
// the screen height, keeping its proportions and never enlarging it. On a 400 x 900 screen 1920 x
// 1080 becomes 200 x 112, and 1080 x 1920 becomes 168 x 300. A square takes the height limit.
QStringList videoSize(double width, double height) {
    const DeviceProfile& screen = DeviceProfile::current();
    const double screenWidth = screen.screenWidth;
    const double screenHeight = screen.screenHeight;
    // The size for a video without usable dimensions: 68 % of the screen width at 4:3, so 272 x
    // 204 on a screen 400 wide.
    const int defaultWidth = static_cast<int>(screenWidth * 17 / 25);
    const int defaultHeight = defaultWidth * 3 / 4;
    int resultWidth = defaultWidth;
    int resultHeight = defaultHeight;
    if (width > 0 && height > 0) {
        if (width > height) {
            if (width > screenWidth / 2) {
                // The height is scaled first because it needs the old width, which the next line
                // overwrites. The other branch keeps the same order with the roles swapped.
                height = height * (screenWidth / 2) / width;
                width = screenWidth / 2;
            }
        } else if (height > screenHeight / 3) {
            width = width * (screenHeight / 3) / height;
            height = screenHeight / 3;
        }
        resultWidth = static_cast<int>(width);
        resultHeight = static_cast<int>(height);
        // Truncation can bring a very flat or narrow video to 0: 5000 x 1 on a screen 400 wide
        // gives a height of 0.04. Such a video gets the default size rather than an invisible
        // bubble.
        if (resultWidth <= 0 || resultHeight <= 0) {
            resultWidth = defaultWidth;
            resultHeight = defaultHeight;
        }
    }
    return {QString::number(resultWidth), QString::number(resultHeight)};
}

QString saveInto(const QString& folder, const QByteArray& data, const QString& name) {
    // Names can come from a peer's message: only a plain file name may touch the disk.
    const QString safeName = Paths::safeFileName(name);
    if (folder.isEmpty() || safeName.isEmpty()) {
        logWarning(QStringLiteral("picture not saved: no folder or no usable file name"));
        return {};
    }
    const QString path = folder + QLatin1Char('/') + safeName;
    // QSaveFile writes to a temporary file and puts it in place at commit(), so a failed write
    // leaves an earlier picture of that name as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        logWarning(QStringLiteral("picture not saved: %1").arg(path));
    }
    return path;
}

} // namespace

// Text runs are gathered in pending until an attachment or the end flushes them. The flush happens
// even when pending is empty, so n attachments always give 2n + 1 items: "hi" followed by one face
// gives "hi", the face and an empty text, and no runs at all give one empty text.
QList<WQMessageSplitItem>
WQMessageUtility::splitMessageContentWithInputText(const QList<WQInputTextRun>& runs) {
    QList<WQMessageSplitItem> items;
    QString pending;
    const auto pushText = [&] {
        WQMessageSplitItem item;
        item.content = pending;
        items.append(item);
        pending.clear();
    };
    for (const WQInputTextRun& run : runs) {
        if (!run.isAttachment) {
            pending += run.text;
            continue;
        }
        pushText();
        WQMessageSplitItem item;
        // Type 2 is a mention, which carries the user's id and name; every other attachment type
        // is taken as a face.
        if (run.attachmentType == 2) {
            item.messageSplitType = WQMessageSplitItem::Mention;
            item.atUid = run.atParamer.value(QStringLiteral("UID")).toString();
            item.atName = run.atParamer.value(QStringLiteral("NAME")).toString();
        } else {
            item.messageSplitType = WQMessageSplitItem::Emoji;
            // The first four characters of the file name are not part of the stored content; a
            // name of four characters or fewer leaves it empty.
            item.content = run.emojiFileName.mid(4);
        }
        items.append(item);
    }
    pushText();
    return items;
}

// The order matters: imageJsonDataParserSize tells width from height only by position, not by the
// segment type.
QString WQMessageUtility::imageJsonDataSizeWithWight(int width, int imageHeight) {
    WQMessageSplitItem widthItem{WQMessageSplitItem::SizeDimension, QString::number(width), {}, {}, {}, {}};
    WQMessageSplitItem heightItem{
        WQMessageSplitItem::SizeDimension, QString::number(imageHeight), {}, {}, {}, {}};
    return WQMessageSegments::join({widthItem, heightItem});
}

QStringList WQMessageUtility::imageJsonDataParserSize(const QString& content) {
    // The first two pieces, whatever they hold: a size content starts with its two dimensions.
    const QStringList pieces = content.split(QStringLiteral("}.^|"));
    if (pieces.size() < 2) {
        return {};
    }
    const auto dimension = [&pieces](int index) {
        const QJsonDocument doc = QJsonDocument::fromJson((pieces.at(index) + QLatin1Char('}')).toUtf8());
        // Going through QVariant accepts a number as well as a string, so 100 and "100" both read
        // as "100". A piece that is not valid JSON gives an empty text, and the whole size is then
        // refused.
        return doc.object().value(QStringLiteral("msg")).toVariant().toString();
    };
    const QString width = dimension(0);
    const QString height = dimension(1);
    if (width.isEmpty() || height.isEmpty()) {
        return {};
    }
    return {width, height};
}

QString WQMessageUtility::factoryMessageContentWithText(const QString& text) {
    return WQMessageSegments::segment(
        {{QStringLiteral("type"), WQMessageSegments::typeText(WQMessageSplitItem::Text)},
         {QStringLiteral("msg"), text}});
}

// Appends to what json already holds, so repeated calls build up one content. With a null json, an
// empty string or an empty type nothing is added.
void WQMessageUtility::returnChatWordsMessageJson(QString* json, const QString& string, const QString& type) {
    if (json == nullptr || string.isEmpty() || type.isEmpty()) {
        return;
    }
    json->append(
        WQMessageSegments::segment({{QStringLiteral("type"), type}, {QStringLiteral("msg"), string}}));
}

QString WQMessageUtility::factoryMessageContentWithAttributedStr(const QList<WQInputTextRun>& runs) {
    return WQMessageSegments::join(splitMessageContentWithInputText(runs));
}

QString WQMessageUtility::factoryMessageContentWithSplitItems(const QList<WQMessageSplitItem>& items) {
    return WQMessageSegments::join(items);
}

// Removes the quote segments and keeps the rest in order. Pieces that do not parse as a JSON
// object are kept unchanged, so unknown content is not lost.
QString WQMessageUtility::exchangeMessageContentWithDeleteApplyMsg(const QString& content) {
    if (content.isEmpty()) {
        return {};
    }
    QString result;
    for (const QString& piece : content.split(WQMessageSegments::kTerminator)) {
        // A content that ends with the terminator splits into a last empty piece; keeping it would
        // add a second terminator.
        if (piece.isEmpty()) {
            continue;
        }
        const QJsonDocument doc = QJsonDocument::fromJson(piece.toUtf8());
        if (doc.isObject() && WQMessageSegments::typeOf(doc.object()) == WQMessageSplitItem::Quote) {
            continue;
        }
        result += piece + WQMessageSegments::kTerminator;
    }
    return result;
}

QString WQMessageUtility::parserXMLContentToJson(const QString& /*content*/) {
    return QStringLiteral("");
}

QString WQMessageUtility::createGuidString(const QString& seed, const QString& msgType, qint64 chatUser) {
    return RVMessageFormat::createGuidString(seed, msgType, chatUser);
}

// Mixes the current time into the hash, so the same sample gives different names at different
// moments. "photo.large.png" hashes "photo" with the time and keeps "png" as the extension; a null
// sample gives a name that ends in the dot.
QString WQMessageUtility::createHashName(const QString& sample) {
    const QString time = QString::asprintf("%f", Clock::nowSeconds());
    if (sample.isNull()) {
        return Hash(QStringLiteral("%1_(null)").arg(time)).right(12) + QLatin1Char('.');
    }
    const QStringList parts = sample.split(QLatin1Char('.'));
    return Hash(parts.first() + time).left(12) + QLatin1Char('.') + parts.last();
}

// Judges by the end of the file name alone, in any letter case; neither the message kind nor the
// file's bytes are looked at.
bool WQMessageUtility::isImageMessage(const RVMessageItem& message) {
    const QString name = message.filename.toLower();
    return name.endsWith(QLatin1String(".png")) || name.endsWith(QLatin1String(".gif")) ||
           name.endsWith(QLatin1String(".jpg")) || name.endsWith(QLatin1String(".jpeg"));
}

// Brings the height into 80 to 120 first, then caps the width at 165, each time scaling the other
// side along. 1200 x 600 becomes 240 x 120 and then 165 x 82.5. The width cap comes last, so a
// wide picture may end lower than 80; neither side goes below 10.
QStringList WQMessageUtility::reSizeImageShow(double width, double imageHeight) {
    double w = width;
    double h = imageHeight;
    if (h > 120) {
        w = w * 120 / h;
        h = 120;
    } else if (h <= 80) {
        w = w * 80 / h;
        h = 80;
    }
    if (w > 165) {
        h = h * 165 / w;
        w = 165;
    }
    return sizeTexts(std::max(w, 10.0), std::max(h, 10.0));
}

QStringList WQMessageUtility::calculateCellImageSizeWithSizeContent(const QString& content) {
    const auto [w, h] = sizeFromContent(content);
    if (!(w > 0) || !(h > 0)) {
        return {QStringLiteral("100"), QStringLiteral("100")};
    }
    // Extreme shapes are sized as if cropped, so that they do not shrink to a thread: 100 x 400 is
    // treated as 100 x 200 and shown at 60 x 120, and 1000 x 100 as 400 x 100, shown at 165 x
    // 41.25.
    if (h > 3 * w) {
        return reSizeImageShow(w, 2.0 * w);
    }
    if (w > 4 * h) {
        return reSizeImageShow(4.0 * h, h);
    }
    return reSizeImageShow(w, h);
}

QStringList WQMessageUtility::calculateCellVideoSizeWithMessage(const RVMessageItem& message) {
    return videoSize(message.width, message.height);
}

QStringList WQMessageUtility::calculateCellVideoSizeWithContent(const QString& content) {
    const auto [w, h] = sizeFromContent(content);
    return videoSize(wholeDimension(w), wholeDimension(h));
}

QString WQMessageUtility::resizeImageSizeWithImageUrl(const QString& url, int quality) {
    return RVMessageFormat::resizeImageSizeWithImageUrl(url, quality);
}

QString WQMessageUtility::resizeGifImageWithUrl(const QString& url) {
    return RVMessageFormat::resizeGifImageWithUrl(url);
}

QString WQMessageUtility::judgeImageUrl(const WQEmoji& emoji) {
    // The size is stored as text; its leading digits count.
    return judgeImageUrl(emoji.emojiURL, emoji.emojiSize.trimmed().toLongLong());
}

QString WQMessageUtility::judgeImageUrl(const QString& emojiURL, qint64 emojiSize) {
    if (emojiSize < kLargeEmojiBytes) {
        return emojiURL;
    }
    // Animated pictures have their own reduced address. The ending is compared in lower case, so
    // ".GIF" counts too.
    if (emojiURL.toLower().endsWith(QLatin1String(".gif"))) {
        return resizeGifImageWithUrl(emojiURL);
    }
    return resizeImageSizeWithImageUrl(emojiURL, 0);
}

QString WQMessageUtility::displayMessageTextContent(const RVMessageItem& message) {
    if (message.msgType == RVMessageKind::Text) {
        return WQMessageDisplayText::displayText(message.content);
    }
    return RVMessageFormat::displayMessageTextContent(message);
}

QString WQMessageUtility::backMessageIntroduction(const RVMessageItem& message) {
    if (message.msgType == RVMessageKind::Text) {
        // As the bubble shows it: faces, mentions and quotes are segments, never shown raw.
        return WQMessageDisplayText::displayText(message.content);
    }
    return RVMessageKindLabels::introduction(message);
}

// Picture and voice reminders are one fixed phrase with no styled part, hence the length 0.
// Otherwise the length covers the name and its colon, 4 for "Ann:", counted in QString's UTF-16
// units.
WQReminderText WQMessageUtility::getChatReminderMessage(const RVMessageItem& message, const QString& name) {
    if (message.msgType == RVMessageKind::Picture) {
        return {QStringLiteral("%1:图片").arg(name), 0};
    }
    if (message.msgType == RVMessageKind::Voice) {
        return {QStringLiteral("%1:语音").arg(name), 0};
    }
    const QString prefix = QStringLiteral("%1:").arg(name);
    const QString text = message.msgType == RVMessageKind::Text
                             ? WQMessageDisplayText::displayText(message.content)
                             : message.content;
    return {prefix + text, static_cast<int>(prefix.size())};
}

QString WQMessageUtility::saveImageData(const QByteArray& data, const QString& name) {
    return saveInto(RVFileManagerHelper::imageDirectoryPathOfCurrentUser(), data, name);
}

QString WQMessageUtility::saveSmallImageData(const QByteArray& data, const QString& name) {
    return saveInto(RVFileManagerHelper::thumbnailDirectoryPathOfCurrentUser(), data, name);
}

QString WQMessageUtility::saveTempImageData(const QByteArray& data, const QString& name) {
    return saveInto(RVFileManagerHelper::tmpDirectoryPathOfCurrentUser(), data, name);
}

QImage WQMessageUtility::readLocalImageCacheWithFilename(const QString& name) {
    const QString safeName = Paths::safeFileName(name);
    if (safeName.isEmpty()) {
        return {};
    }
    // The thumbnail is tried first, as the smaller file. When it is missing or cannot be read, the
    // full picture takes its place; a null image means that neither could be loaded.
    for (const QString& folder : {RVFileManagerHelper::thumbnailDirectoryPathOfCurrentUser(),
                                  RVFileManagerHelper::imageDirectoryPathOfCurrentUser()}) {
        QImage image(folder + QLatin1Char('/') + safeName);
        if (!image.isNull()) {
            return image;
        }
    }
    return {};
}

// Size in bytes. -1 stands for an empty path or a missing file, which keeps it apart from 0 for a
// file that exists but is empty.
int WQMessageUtility::calculateVoiceSize(const QString& path) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) {
        return -1;
    }
    return static_cast<int>(info.size());
}

// The hours are local and the end is excluded: 9 to 18 holds from 9:00 until just before 18:00.
bool WQMessageUtility::isBetweenFromHour(int fromHour, int toHour) {
    const int hour = Clock::now().toLocalTime().time().hour();
    return hour >= fromHour && hour < toHour;
}

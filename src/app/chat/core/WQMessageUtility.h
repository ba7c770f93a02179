#pragma once

#include "WQInputTextRun.h"
#include "WQMessageSplitItem.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

struct RVMessageItem;
struct WQEmoji;

// The in-chat reminder of a message from another conversation: the first styledPrefixLength
// characters ("name:") are drawn in the 14-point system font, the rest as the label draws it.
struct WQReminderText {
    QString text;
    int styledPrefixLength = 0;
};

// Message content, names and sizes shared by the composer, the send manager, the bubbles and
// the lists. Stateless; every function runs on the caller's thread.
class WQMessageUtility {
public:
    // Content format.
    [[nodiscard]] static QList<WQMessageSplitItem>
    splitMessageContentWithInputText(const QList<WQInputTextRun>& runs);
    [[nodiscard]] static QString imageJsonDataSizeWithWight(int width, int imageHeight);
    // [width, height] texts, or empty unless both are present.
    [[nodiscard]] static QStringList imageJsonDataParserSize(const QString& content);
    [[nodiscard]] static QString factoryMessageContentWithText(const QString& text);
    static void returnChatWordsMessageJson(QString* json, const QString& string, const QString& type);
    [[nodiscard]] static QString factoryMessageContentWithAttributedStr(const QList<WQInputTextRun>& runs);
    // The content of split items (a quote first, when there is one).
    [[nodiscard]] static QString factoryMessageContentWithSplitItems(const QList<WQMessageSplitItem>& items);
    // Null for an empty content.
    [[nodiscard]] static QString exchangeMessageContentWithDeleteApplyMsg(const QString& content);
    [[nodiscard]] static QString parserXMLContentToJson(const QString& content);

    // Identity and names.
    [[nodiscard]] static QString createGuidString(const QString& seed, const QString& msgType,
                                                  qint64 chatUser);
    [[nodiscard]] static QString createHashName(const QString& sample);
    [[nodiscard]] static bool isImageMessage(const RVMessageItem& message);

    // Display sizes, [width, height].
    [[nodiscard]] static QStringList reSizeImageShow(double width, double imageHeight);
    [[nodiscard]] static QStringList calculateCellImageSizeWithSizeContent(const QString& content);
    [[nodiscard]] static QStringList calculateCellVideoSizeWithMessage(const RVMessageItem& message);
    [[nodiscard]] static QStringList calculateCellVideoSizeWithContent(const QString& content);

    // The server's resized pictures.
    [[nodiscard]] static QString resizeImageSizeWithImageUrl(const QString& url, int quality);
    [[nodiscard]] static QString resizeGifImageWithUrl(const QString& url);
    // An emoji picture's address: the reduced one from 5 MiB on.
    [[nodiscard]] static QString judgeImageUrl(const WQEmoji& emoji);
    [[nodiscard]] static QString judgeImageUrl(const QString& emojiURL, qint64 emojiSize);

    // One-line summaries. A text reads as its words (WQMessageDisplayText), never as its stored
    // segments.
    [[nodiscard]] static QString displayMessageTextContent(const RVMessageItem& message);
    [[nodiscard]] static QString backMessageIntroduction(const RVMessageItem& message);
    [[nodiscard]] static WQReminderText getChatReminderMessage(const RVMessageItem& message,
                                                               const QString& name);

    // Local pictures of the signed-in user. The writers replace atomically and return the path.
    static QString saveImageData(const QByteArray& data, const QString& name);
    static QString saveSmallImageData(const QByteArray& data, const QString& name);
    static QString saveTempImageData(const QByteArray& data, const QString& name);
    [[nodiscard]] static QImage readLocalImageCacheWithFilename(const QString& name);
    [[nodiscard]] static int calculateVoiceSize(const QString& path);

    [[nodiscard]] static bool isBetweenFromHour(int fromHour, int toHour);
};

/*
 * Checks the path of a chat message from composer runs to stored content and back, and what is
 * derived from a stored message: one-line summaries, bubble sizes, picture addresses and file
 * names. Stored content mixes plain text with segments, each a JSON object closed by the
 * terminator .^| that the parser looks for. Most tests walk a table of inputs and exact expected
 * results. The video size results also depend on the current device profile, which the tests
 * concerned set first, and the saving test needs a temporary home and an open user database.
 */
#include "WQMessageUtility.h"
#include "WQMessageSegments.h"

#include "DeviceProfile.h"
#include "RVDatabaseManager.h"
#include "RVFileManagerHelper.h"
#include "RVMessageItem.h"
#include "TestSupport.h"
#include "WQEmoji.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The fields go by position: type, content, user id, mention name, message id, time. Items are
// compared whole, so the fields a type does not use must stay empty here as well.
WQMessageSplitItem textItem(const QString& text) {
    return {WQMessageSplitItem::Text, text, {}, {}, {}, {}};
}
WQMessageSplitItem emojiItem(const QString& name) {
    return {WQMessageSplitItem::Emoji, name, {}, {}, {}, {}};
}
WQMessageSplitItem mentionItem(const QString& uid, const QString& name) {
    return {WQMessageSplitItem::Mention, {}, uid, name, {}, {}};
}
// The message id and time stay text, as they are in the segment, so the comparison involves no
// number conversion.
WQMessageSplitItem quoteItem(const QString& uid, const QString& msgid, const QString& time,
                             const QString& text) {
    return {WQMessageSplitItem::Quote, text, uid, {}, msgid, time};
}

RVMessageItem messageOfType(quint64 type, const QString& content = {}, const QString& filename = {}) {
    RVMessageItem message;
    message.msgType = type;
    message.content = content;
    message.filename = filename;
    return message;
}

} // namespace

// Builds content from the items and parses it again; the result must equal the input in number,
// order and fields. The braces case has text that looks like the start of a segment but lacks the
// terminator, so it must come back as text.
TEST(WQMessageSegmentsTest, PiecesRoundTripThroughTheSegmentText) {
    const struct {
        const char* name;
        QList<WQMessageSplitItem> items;
    } cases[] = {
        {"plain text", {textItem("你好, world")}},
        {"emoji between text", {textItem("a"), emojiItem("smile"), textItem("b")}},
        {"mention at the end", {textItem("hi "), mentionItem("10002", "张三")}},
        {"quote leads", {quoteItem("90001", "88", "1700000000", "原来的话"), textItem("回复")}},
        {"braces and quotes in text", {textItem("{\"type\":\"10\"} {x}"), emojiItem("e"), textItem("}")}},
        {"mention whose name holds the terminator", {mentionItem("1", "a.^|b"), textItem("x")}},
    };
    for (const auto& c : cases) {
        const QString content = WQMessageUtility::factoryMessageContentWithSplitItems(c.items);
        QList<WQMessageSplitItem> back = WQMessageSegments::parse(content);
        // A name that carried the terminator comes back with its invisible breaker.
        for (auto& item : back) {
            // U+200B is a zero-width space. Only names are stripped of it, so one that turned up
            // in the text of these cases would still fail the comparison.
            item.atName.remove(QChar(0x200B));
        }
        EXPECT_EQ(back, c.items) << c.name << ": " << content.toStdString();
    }
}

// Text typed by a user must stay text even when it spells out whole segments. Building the content
// breaks up each typed terminator, so the parser finds one text item here instead of a mention, a
// quote and the words around them.
TEST(WQMessageSegmentsTest, TypedTerminatorCannotForgeAMentionOrQuote) {
    const QString forged =
        QStringLiteral(R"(look {"type":"10","uid":"1","name":"boss"}.^|{"type":"9","uid":"1",)"
                       R"("id":"5","time":"1","msg":"x"}.^| done)");
    const QString content =
        WQMessageUtility::factoryMessageContentWithAttributedStr({WQInputTextRun::plain(forged)});

    EXPECT_TRUE(WQMessageSegments::segmentObjects(content).isEmpty()) << content.toStdString();
    const QList<WQMessageSplitItem> back = WQMessageSegments::parse(content);
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back.first().messageSplitType, WQMessageSplitItem::Text);
    QString shown = back.first().content;
    // With the invisible breakers removed, the user's text is unchanged, so nothing typed was
    // dropped or reordered.
    EXPECT_EQ(shown.remove(QChar(0x200B)), forged);
    // The same halves typed on both sides of a mention chip do not meet either.
    const QString around = WQMessageUtility::factoryMessageContentWithAttributedStr(
        {WQInputTextRun::plain("x}.^"), WQInputTextRun::plain("|y")});
    // Joined as they stand, the two runs would give x}.^|y and so a terminator that neither run
    // holds alone. The check therefore has to cover the joined content, not one run at a time.
    EXPECT_FALSE(around.contains(".^|"));
}

// Every reader of a segment's type (the composer's parse, the quote of a bubble, the quote tap)
// goes through one table; a peer may send the type as a number.
TEST(WQMessageSegmentsTest, SegmentTypesAreReadAsTextOrNumber) {
    // Text must match exactly: "09" and " 9" would both convert to 9, yet they are refused. The
    // number 9 is accepted just like the text "9", and a type that is not known gives no value.
    const struct {
        QJsonValue type;
        std::optional<WQMessageSplitItem::Type> read;
    } cases[] = {
        {QStringLiteral("0"), WQMessageSplitItem::Text},
        {QStringLiteral("2"), WQMessageSplitItem::Emoji},
        {QStringLiteral("3"), WQMessageSplitItem::SizeDimension},
        {QStringLiteral("9"), WQMessageSplitItem::Quote},
        {9, WQMessageSplitItem::Quote},
        {QStringLiteral("10"), WQMessageSplitItem::Mention},
        {QStringLiteral("1"), std::nullopt},
        {QStringLiteral("09"), std::nullopt},
        {QStringLiteral(" 9"), std::nullopt},
        {QJsonValue(), std::nullopt},
    };
    for (const auto& c : cases) {
        const QJsonObject segment{{QStringLiteral("type"), c.type}};
        EXPECT_EQ(WQMessageSegments::typeOf(segment), c.read) << c.type.toVariant().toString().toStdString();
        // Writes a recognised type back as text and reads it again, so that the writing and
        // reading sides cannot drift apart.
        if (c.read) {
            EXPECT_EQ(
                WQMessageSegments::typeOf({{QStringLiteral("type"), WQMessageSegments::typeText(*c.read)}}),
                c.read);
        }
    }
    EXPECT_EQ(WQMessageSegments::typeOf({}), std::nullopt);
}

// Texts a peer may send to stall a reader that tries every brace: each case took from seconds to
// minutes when every candidate object copied and parsed the rest of its piece.
TEST(WQMessageSegmentsTest, TextsFullOfBracesReadBackInOnePass) {
    // A real segment placed after each hard text, to show that the reader recovers and still finds
    // what follows.
    const QString emoji = QStringLiteral(R"({"msg":"x","type":"2"}.^|)");
    // Each of the three texts is 200,000 characters long: one character 200,000 times, or five
    // characters 40,000 times. They offer many opening braces, none of which starts a segment with
    // a type.
    const QString braces = QString(200'000, QLatin1Char('{'));
    const QString nested = QStringLiteral(R"({"a":)").repeated(40'000);
    const QString quoted = QStringLiteral(R"({"{" )").repeated(40'000);
    for (const QString& text : {braces, nested, quoted}) {
        const QList<WQMessageSplitItem> back =
            WQMessageSegments::parse(text + QStringLiteral("}.^|") + emoji);
        ASSERT_EQ(back.size(), 2);
        // A terminator with no readable segment before it belongs to the text and must not be
        // lost. In the text of bare braces, the last one even forms {} with the terminator's
        // brace, a valid object but one without a type.
        EXPECT_EQ(back.at(0), textItem(text + QStringLiteral("}.^|")));
        EXPECT_EQ(back.at(1), emojiItem("x"));
    }
}

// Text surrounds each attachment in the result, even when it is empty: a lone mention gives three
// items, with an empty text on either side. Neighbouring plain runs are merged, so "a" and "b"
// become "ab" before the emoji.
TEST(WQMessageUtilityTest, ComposerRunsSplitAroundAttachments) {
    const auto onlyMention =
        WQMessageUtility::splitMessageContentWithInputText({WQInputTextRun::mention("7", "李四")});
    ASSERT_EQ(onlyMention.size(), 3);
    EXPECT_EQ(onlyMention[0], textItem(""));
    EXPECT_EQ(onlyMention[1], mentionItem("7", "李四"));
    EXPECT_EQ(onlyMention[2], textItem(""));

    const auto mixed = WQMessageUtility::splitMessageContentWithInputText(
        {WQInputTextRun::plain("a"), WQInputTextRun::plain("b"), WQInputTextRun::emoji("emo_heart.png")});
    ASSERT_EQ(mixed.size(), 3);
    EXPECT_EQ(mixed[0], textItem("ab"));
    // The emoji's file name loses its emo_ prefix but keeps its extension.
    EXPECT_EQ(mixed[1], emojiItem("heart.png"));

    const QString content = WQMessageUtility::factoryMessageContentWithAttributedStr(
        {WQInputTextRun::plain("hi "), WQInputTextRun::mention("7", "李四")});
    // Plain text is stored without a segment around it. The keys come out in alphabetical order,
    // as QJsonObject sorts them, so the exact comparison is stable.
    EXPECT_EQ(content, QStringLiteral(R"(hi {"name":"李四","type":"10","uid":"7"}.^|)"));
}

// A size is two segments of type 3, width first and then height. Reading it back needs both of
// them at the very start; one dimension alone, or anything in front, gives an empty list rather
// than a partial size.
TEST(WQMessageUtilityTest, SizeContentIsReadBack) {
    const QString size = WQMessageUtility::imageJsonDataSizeWithWight(100, 50);
    EXPECT_EQ(size, QStringLiteral(R"({"msg":"100","type":"3"}.^|{"msg":"50","type":"3"}.^|)"));
    EXPECT_EQ(WQMessageUtility::imageJsonDataParserSize(size), (QStringList{"100", "50"}));
    EXPECT_TRUE(WQMessageUtility::imageJsonDataParserSize(R"({"msg":"100","type":"3"}.^|)").isEmpty());
    EXPECT_TRUE(WQMessageUtility::imageJsonDataParserSize("not a size").isEmpty());
    EXPECT_TRUE(WQMessageUtility::imageJsonDataParserSize("junk}.^|" + size).isEmpty()); // must lead
}

TEST(WQMessageUtilityTest, TextAndWordSegments) {
    // Unlike the composer's path, this wraps even plain text in a segment, with type 0.
    EXPECT_EQ(WQMessageUtility::factoryMessageContentWithText("hi"),
              QStringLiteral(R"({"msg":"hi","type":"0"}.^|)"));
    QString json = "x";
    // The segment is appended to what the string already holds, hence the leading x in the result.
    // An empty word, an empty type or a null target adds nothing, so of the four calls only the
    // first leaves a trace.
    WQMessageUtility::returnChatWordsMessageJson(&json, "w", "2");
    WQMessageUtility::returnChatWordsMessageJson(&json, "", "2");
    WQMessageUtility::returnChatWordsMessageJson(&json, "w", "");
    WQMessageUtility::returnChatWordsMessageJson(nullptr, "w", "2");
    EXPECT_EQ(json, QStringLiteral(R"(x{"msg":"w","type":"2"}.^|)"));
    EXPECT_EQ(WQMessageUtility::parserXMLContentToJson("<a/>"), QString(""));
}

TEST(WQMessageUtilityTest, QuoteIsTakenOutOfAContent) {
    const QString content = WQMessageUtility::factoryMessageContentWithSplitItems(
        {quoteItem("1", "2", "3", "old"), emojiItem("e"), textItem("tail")});
    EXPECT_EQ(WQMessageUtility::exchangeMessageContentWithDeleteApplyMsg(content),
              QStringLiteral(R"({"msg":"e","type":"2"}.^|tail.^|)"));
    // Checks for a null string, which is narrower than an empty one: QString("") would fail here.
    EXPECT_TRUE(WQMessageUtility::exchangeMessageContentWithDeleteApplyMsg("").isNull());
}

// Sizes are compared as text, so the number of decimals counts too: computed sizes have six, while
// the fallback is a bare "100".
TEST(WQMessageUtilityTest, PictureBubbleSizes) {
    const struct {
        double w, h;
        QStringList expected;
    } cases[] = {
        {50, 50, {"80.000000", "80.000000"}},     {1000, 100, {"165.000000", "16.500000"}},
        {20, 200, {"12.000000", "120.000000"}},   {5, 200, {"10.000000", "120.000000"}},
        {100, 100, {"100.000000", "100.000000"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WQMessageUtility::reSizeImageShow(c.w, c.h), c.expected) << c.w << "x" << c.h;
    }
    // Sizes read from content follow other limits for long shapes. Plain scaling would turn
    // 600x2000 into 36x120 and 1000x100 into 165x16.5; the expected 60 is half of 120, and 41.25 a
    // quarter of 165. A zero or missing dimension gives the fallback.
    const struct {
        QString content;
        QStringList expected;
    } fromContent[] = {
        {WQMessageUtility::imageJsonDataSizeWithWight(600, 2000), {"60.000000", "120.000000"}},
        {WQMessageUtility::imageJsonDataSizeWithWight(1000, 100), {"165.000000", "41.250000"}},
        {WQMessageUtility::imageJsonDataSizeWithWight(0, 100), {"100", "100"}},
        {"", {"100", "100"}},
    };
    for (const auto& c : fromContent) {
        EXPECT_EQ(WQMessageUtility::calculateCellImageSizeWithSizeContent(c.content), c.expected)
            << c.content.toStdString();
    }
}

TEST(WQMessageUtilityTest, VideoBubbleSizesFollowTheScreen) {
    DeviceProfile::setCurrent(DeviceProfile::iPhoneX()); // 375 x 812
    // Results are cut to whole numbers at the end. For 1920x1080, half the screen is 187.5, which
    // gives a height of 105.47 and so 187x105. For 1080x1920, a third of 812 is 270.67, which
    // gives a width of 152.25 and so 152x270.
    const struct {
        int w, h;
        QStringList expected;
    } cases[] = {
        {0, 0, {"255", "191"}},       // default: 375 * 17 / 25, three quarters of it
        {1920, 1080, {"187", "105"}}, // landscape wider than half the screen
        {100, 50, {"100", "50"}},     // small pictures keep their size
        {1080, 1920, {"152", "270"}}, // portrait taller than a third of the screen
        {-5, 10, {"255", "191"}},
    };
    for (const auto& c : cases) {
        RVMessageItem message;
        message.width = c.w;
        message.height = c.h;
        EXPECT_EQ(WQMessageUtility::calculateCellVideoSizeWithMessage(message), c.expected)
            << c.w << "x" << c.h;
    }
    // The same dimensions taken from a size content must give the same bubble as those in the
    // message's own fields.
    EXPECT_EQ(WQMessageUtility::calculateCellVideoSizeWithContent(
                  WQMessageUtility::imageJsonDataSizeWithWight(1920, 1080)),
              (QStringList{"187", "105"}));
}

// A size content comes from a peer, so its dimensions may be any text.
TEST(WQMessageUtilityTest, AbsurdSizeDimensionsGiveUsableBubbleSizes) {
    DeviceProfile::setCurrent(DeviceProfile::iPhoneX());
    // Writes the segments directly, so a dimension can be text that is no ordinary number.
    const auto sizeContent = [](const char* width, const char* height) {
        return QStringLiteral(R"({"msg":"%1","type":"3"}.^|{"msg":"%2","type":"3"}.^|)")
            .arg(QLatin1String(width), QLatin1String(height));
    };
    const struct {
        const char* w;
        const char* h;
        QStringList picture;
        QStringList video;
    } cases[] = {
        {"inf", "inf", {"100", "100"}, {"255", "191"}},
        {"nan", "50", {"100", "100"}, {"255", "191"}},
        {"-inf", "50", {"100", "100"}, {"255", "191"}},
        // Beyond int: a square stays a square, as large as a video bubble gets.
        {"1e10", "1e10", {"120.000000", "120.000000"}, {"270", "270"}},
    };
    for (const auto& c : cases) {
        const QString content = sizeContent(c.w, c.h);
        EXPECT_EQ(WQMessageUtility::calculateCellImageSizeWithSizeContent(content), c.picture)
            << c.w << "x" << c.h;
        EXPECT_EQ(WQMessageUtility::calculateCellVideoSizeWithContent(content), c.video) << c.w << "x" << c.h;
    }
}

// The quality picks the ending: 1 adds _40 and 2 adds _90, while 0 adds no number and keeps the
// address's own extension, case included. A video address gets a jpg ending, for a still picture.
// Gif and empty addresses come back unchanged.
TEST(WQMessageUtilityTest, ResizedPictureAddresses) {
    const struct {
        QString url;
        int quality;
        QString expected;
    } cases[] = {
        {"http://h/a.PNG", 1, "http://h/a.PNG_960x960_40.png"},
        {"http://h/a.PNG", 0, "http://h/a.PNG_960x960.PNG"},
        {"http://h/v.mp4", 2, "http://h/v.mp4_960x960_90.jpg"},
        {"http://h/g.gif", 1, "http://h/g.gif"},
        {"", 2, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WQMessageUtility::resizeImageSizeWithImageUrl(c.url, c.quality), c.expected)
            << c.url.toStdString();
    }
    EXPECT_EQ(WQMessageUtility::resizeGifImageWithUrl("http://h/g.gif"), "http://h/g.gif_240x240.gif");
    // The limit is 5 x 1024 x 1024 = 5,242,880 bytes and is inclusive: one byte less leaves the
    // address as it is. At the limit a gif gets the 240 size and a png the 960 size.
    EXPECT_EQ(WQMessageUtility::judgeImageUrl("http://h/e.gif", 5'242'880), "http://h/e.gif_240x240.gif");
    EXPECT_EQ(WQMessageUtility::judgeImageUrl("http://h/e.png", 5'242'880), "http://h/e.png_960x960.png");
    EXPECT_EQ(WQMessageUtility::judgeImageUrl("http://h/e.gif", 5'242'879), "http://h/e.gif");
    WQEmoji emoji;
    emoji.emojiURL = "http://h/big.GIF";
    emoji.emojiSize = "5242880";
    // The emoji carries its size as text, and an upper-case extension still counts as a gif.
    EXPECT_EQ(WQMessageUtility::judgeImageUrl(emoji), "http://h/big.GIF_240x240.GIF");
}

// The chat list and the introduction may differ for one message: for a file, the list shows only
// its kind while the introduction names it. Type 77 is unknown, and each of the two has its own
// wording for that.
TEST(WQMessageUtilityTest, SummariesByMessageType) {
    const struct {
        quint64 type;
        QString list;
        QString introduction;
    } cases[] = {
        {0, "正文", "正文"},
        {3, "[图片]", "[图片]"},
        {4, "[地理位置]", "\u201C[地图]正文"},
        {5, "[语音]", "[语音]"},
        {6, "[文件]", "\u201C[文件]a.pdf"},
        {8, "[短视频]", "[短视频]"},
        {120, "正文", "正文"},
        {77, "未解析的消息类型", "[客户端不支持类型]"},
    };
    for (const auto& c : cases) {
        const RVMessageItem message = messageOfType(c.type, "正文", "a.pdf");
        EXPECT_EQ(WQMessageUtility::displayMessageTextContent(message), c.list) << c.type;
        EXPECT_EQ(WQMessageUtility::backMessageIntroduction(message), c.introduction) << c.type;
    }
    // In a reminder the kind stands without brackets, and the content "x" of the picture message
    // is not shown.
    const WQReminderText picture = WQMessageUtility::getChatReminderMessage(messageOfType(3, "x"), "王五");
    EXPECT_EQ(picture.text, "王五:图片");
    EXPECT_EQ(WQMessageUtility::getChatReminderMessage(messageOfType(5), "王五").text, "王五:语音");
    const WQReminderText text = WQMessageUtility::getChatReminderMessage(messageOfType(0, "在吗"), "王五");
    EXPECT_EQ(text.text, "王五:在吗");
    // The styled part is the sender's name with its colon: two characters and one make 3.
    EXPECT_EQ(text.styledPrefixLength, 3);
}

// Every one-line summary of a text reads its words, never its stored segments: a face as its
// name in brackets, a mention as "@name", a quoted reply left out.
TEST(WQMessageUtilityTest, EverySummaryOfATextReadsItsWords) {
    // The last case holds a terminator with no object before it, so it is no segment and must be
    // shown as written.
    const struct {
        const char* content;
        const char* words;
    } cases[] = {
        {R"({"msg":"微笑","type":"2"}.^|)", "[微笑]"},
        {R"({"msg":"大笑","type":"2"}.^|{"msg":"好的","type":"0"}.^|)", "[大笑]好的"},
        {R"(请{"name":"林晓","type":"10","uid":"10001"}.^|看)", "请@林晓看"},
        {R"({"id":"7","msg":"原话","time":"1","type":"9","uid":"2"}.^|回复)", "回复"},
        {"就是这样", "就是这样"},
        {"a}.^|b", "a}.^|b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        const RVMessageItem message = messageOfType(0, QString::fromUtf8(c.content));
        const QString words = QString::fromUtf8(c.words);
        EXPECT_EQ(WQMessageUtility::displayMessageTextContent(message), words);
        EXPECT_EQ(WQMessageUtility::backMessageIntroduction(message), words);
        EXPECT_EQ(WQMessageUtility::getChatReminderMessage(message, "王五").text, "王五:" + words);
        EXPECT_EQ(message.content, QString::fromUtf8(c.content)) << "the stored content stays";
    }
}

// A hash name is 12 hex digits, a dot and whatever follows the last dot of the given name, in its
// own case. A name without a dot serves as the extension whole, and a null name leaves the digits
// and the dot, 13 characters.
TEST(WQMessageUtilityTest, NamesAndGuids) {
    const QRegularExpression hashName("^[0-9a-f]{12}\\.PNG$");
    EXPECT_TRUE(hashName.match(WQMessageUtility::createHashName("camero.PNG")).hasMatch());
    EXPECT_TRUE(WQMessageUtility::createHashName("video_3").endsWith(".video_3"));
    EXPECT_TRUE(WQMessageUtility::createHashName("a.tar.gz").endsWith(".gz"));
    EXPECT_EQ(WQMessageUtility::createHashName(QString()).size(), 13);

    const QString first = WQMessageUtility::createGuidString("same", "0", 90001);
    const QString second = WQMessageUtility::createGuidString("same", "0", 90001);
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(first).hasMatch());
    // Equal arguments must still give different guids, so that sending the same text twice to one
    // chat yields two messages.
    EXPECT_NE(first, second);

    // For a file message, the extension of its file name decides, whatever its case.
    EXPECT_TRUE(WQMessageUtility::isImageMessage(messageOfType(6, {}, "A.JPEG")));
    EXPECT_FALSE(WQMessageUtility::isImageMessage(messageOfType(6, {}, "a.pdf")));
}

TEST(WQMessageUtilityTest, PicturesAreSavedInsideTheUsersFolders) {
    // Declared first so that it is destroyed last: the database opens inside the temporary home
    // and is closed before that goes away.
    testing_support::TempHome home;
    RVDatabaseManager::openUserDatabaseForUid(10001);
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    {
        // The inner scope ends the buffer's use of the byte array before the picture is saved from
        // it.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    // Only the last part of the name may be used. The climbing path must end up directly in the
    // user's image folder, where the picture is then found as escape.png.
    const QString path = WQMessageUtility::saveImageData(png, "../../escape.png");
    EXPECT_EQ(QFileInfo(path).dir().absolutePath(),
              QDir(RVFileManagerHelper::imageDirectoryPathOfCurrentUser()).absolutePath());
    EXPECT_FALSE(WQMessageUtility::readLocalImageCacheWithFilename("escape.png").isNull());
    EXPECT_TRUE(WQMessageUtility::readLocalImageCacheWithFilename("").isNull());
    // The result is the file's size in bytes, whatever it holds, and -1 tells a missing file from
    // an empty one.
    EXPECT_EQ(WQMessageUtility::calculateVoiceSize(path), png.size());
    EXPECT_EQ(WQMessageUtility::calculateVoiceSize(path + ".missing"), -1);
    RVDatabaseManager::closeUserTableDatabase();
}

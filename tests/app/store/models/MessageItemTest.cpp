/*
 * Checks how pushed JSON turns into an RVMessageItem and what is later derived from such a
 * message: file path, audio state, picture cache key, resized addresses, chat list summary and new
 * guids. The decoding tests hand parserOnlineMessage a text, a byte array or a QVariantMap and
 * compare the fields of the result, which is null when the input is no JSON object. The later
 * tests skip decoding and set fields on a default message by hand. The fixture signs in uid 10001,
 * which decides whether a decoded message counts as one's own.
 */
#include "RVMessageFormat.h"
#include "RVMessageItem.h"
#include "RVSignedInUser.h"

#include "Clock.h"
#include "Paths.h"
#include "TestSupport.h"

#include <QCryptographicHash>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// GoogleTest builds a new fixture for each test, so m_home exists before SetUp runs and is removed
// after TearDown.
class MessageItemTest : public ::testing::Test {
protected:
    void SetUp() override { RVSignedInUser::setUid(10001); }
    // The uid is set through a static call and would outlive the fixture, so it goes back to 0
    // before the next test.
    void TearDown() override { RVSignedInUser::setUid(0); }
    testing_support::TempHome m_home;
};

} // namespace

TEST_F(MessageItemTest, PushedMessageWithNumbersAsTextsDecodes) {
    // Numbers arrive as texts, and content is itself JSON inside a string. gid is 2^53 + 1 and
    // msgid 2^53 + 3, which a double cannot hold: a detour through one would give ...992 and
    // ...996.
    const auto message = RVMessageItem::parserOnlineMessage(QStringLiteral(
        R"({"gid":"9007199254740993","guid":"10001","promsgid":"0123456789abcdef0123456789abcdef",
            "msgid":"9007199254740995","code":"5","time":"1700000000","read_state":"0","state":"1",
            "version":"77","content":"{\"type\":\"3\",\"url\":\"http://f/a.jpg\",\"width\":\"640\",\"height\":480,\"size\":\"2048\",\"duration\":\"1.5\"}"})"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->chatId, 9'007'199'254'740'993);
    // The JSON member guid is the sender's uid and lands in fromId; the message's own guid comes
    // from promsgid.
    EXPECT_EQ(message->fromId, 10001);
    EXPECT_TRUE(message->isMyMsg);
    EXPECT_EQ(message->guid, "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(message->msgid, 9'007'199'254'740'995);
    EXPECT_EQ(message->messageCode, 5u);
    EXPECT_EQ(message->msgTime, 1700000000);
    // read_state is "0" and the message is one's own, yet viewed must be true. Do not read viewed
    // as a plain copy of read_state.
    EXPECT_TRUE(message->viewed);
    EXPECT_EQ(message->versionId, 77);
    // The type comes from inside content, while the outer code goes to messageCode.
    EXPECT_EQ(message->msgType, 3u);
    EXPECT_EQ(message->width, 640);
    EXPECT_EQ(message->height, 480);
    EXPECT_EQ(message->filesize, 2048);
    EXPECT_DOUBLE_EQ(message->duration, 1.5);
    EXPECT_EQ(message->fileurl, "http://f/a.jpg");
    EXPECT_EQ(message->contentParamer.value("url"), "http://f/a.jpg");
    // The pushed state of "1" must not show up as the status.
    EXPECT_EQ(message->status, 0u);
}

TEST_F(MessageItemTest, EveryContentMemberFillsItsField) {
    // Here content is a nested object instead of a text, and longitude is a text while latitude is
    // a number.
    const auto message = RVMessageItem::parserOnlineMessage(QStringLiteral(
        R"({"gid":5,"content":{"type":4,"content":"天安门","filename":"北京市东城区","longitude":"116.397128",
            "latitude":39.916527,"hb_id":"h1","get_id":"g2","gift_id":7,"coupon_id":"c3",
            "coupon_amount":"9.90","expire_time":"2024-01-01"}})"));
    ASSERT_NE(message, nullptr);
    struct Case {
        const char* field;
        QString value;
        QString expected;
    };
    // Several fields have other names than their JSON members: hb_id fills redPacketId, coupon_id
    // trafficId, coupon_amount amount and expire_time subTime. gift_id is sent as the number 7 and
    // must become the text "7".
    const Case cases[] = {{"content", message->content, QStringLiteral("天安门")},
                          {"filename", message->filename, QStringLiteral("北京市东城区")},
                          {"redPacketId", message->redPacketId, QStringLiteral("h1")},
                          {"getId", message->getId, QStringLiteral("g2")},
                          {"giftId", message->giftId, QStringLiteral("7")},
                          {"trafficId", message->trafficId, QStringLiteral("c3")},
                          {"amount", message->amount, QStringLiteral("9.90")},
                          {"subTime", message->subTime, QStringLiteral("2024-01-01")}};
    for (const auto& test : cases) {
        EXPECT_EQ(test.value, test.expected) << test.field;
    }
    EXPECT_EQ(message->msgType, 4u);
    EXPECT_DOUBLE_EQ(message->longitude, 116.397128);
    EXPECT_DOUBLE_EQ(message->latitude, 39.916527);
    // Counts the members of content as sent, type included, so one dropped on the way into the map
    // fails here.
    EXPECT_EQ(message->contentParamer.size(), 11);

    const auto textContent = RVMessageItem::parserOnlineMessage(
        QVariantMap{{"gid", 5}, {"content", QStringLiteral(R"({"type":0,"content":"hi"})")}});
    ASSERT_NE(textContent, nullptr);
    EXPECT_EQ(textContent->content, "hi") << "content given as JSON text";
}

// A peer's message may carry any number: one out of its range decodes as unknown (0), one at
// the range's edge as sent. A place needs both coordinates.
TEST_F(MessageItemTest, NumbersOutOfTheirRangesDecodeAsUnknownAndThoseAtTheirEdgesAsSent) {
    // A row names just the values it expects to survive; those left out stay 0, the value for
    // unknown.
    struct Case {
        const char* content;
        double latitude = 0;
        double longitude = 0;
        qint64 filesize = 0;
        int width = 0;
        int height = 0;
        double duration = 0;
    };
    // The accepted limits are 90 and 180 degrees either way, 2^40 for size, 65535 for width and
    // height, and 86400 for duration. One bad coordinate also clears the good one, so 39.9 with
    // 180.5 gives 0 and 0. "inf" and "nan" come as texts because JSON has no such numbers, though
    // Qt's text conversion reads them. In the last row 4294967936 is 2^32 + 640 and -4294966656 is
    // -2^32 + 640: cutting either to 32 bits before the range check would yield a believable 640.
    const Case cases[] = {
        {R"("latitude":39.9,"longitude":"116.4")", 39.9, 116.4},
        {R"("latitude":90,"longitude":-180)", 90, -180},
        {R"("latitude":"-90","longitude":"180")", -90, 180},
        {R"("latitude":39.9,"longitude":1e308)"},
        {R"("latitude":39.9,"longitude":"-1e308")"},
        {R"("latitude":"inf","longitude":"nan")"},
        {R"("latitude":"nan","longitude":116.4)"},
        {R"("latitude":39.9,"longitude":"-inf")"},
        {R"("latitude":90.000001,"longitude":116.4)"},
        {R"("latitude":39.9,"longitude":180.5)"},
        {R"("size":"2048","width":65535,"height":"1","duration":86400)", 0, 0, 2048, 65535, 1, 86400},
        {R"("size":1099511627776,"duration":"0.5")", 0, 0, qint64(1) << 40, 0, 0, 0.5},
        {R"("size":1099511627777)"},
        {R"("size":-1,"width":-640,"height":"-480","duration":-5)"},
        {R"("size":"9223372036854775807","width":65536,"height":2e9,"duration":86401)"},
        {R"("size":1e308,"width":5e9,"height":"2147483648","duration":"inf")"},
        {R"("size":"nan","width":"nan","height":"inf","duration":"nan")"},
        {R"("width":4294967936,"height":-4294966656,"duration":1e308)"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.content);
        const auto message = RVMessageItem::parserOnlineMessage(
            QStringLiteral(R"({"gid":5,"content":{"type":4,%1}})").arg(QLatin1String(test.content)));
        ASSERT_NE(message, nullptr);
        EXPECT_DOUBLE_EQ(message->latitude, test.latitude);
        EXPECT_DOUBLE_EQ(message->longitude, test.longitude);
        EXPECT_EQ(message->filesize, test.filesize);
        EXPECT_EQ(message->width, test.width);
        EXPECT_EQ(message->height, test.height);
        EXPECT_DOUBLE_EQ(message->duration, test.duration);
    }

    struct Time {
        const char* member;
        qint64 seconds;
    };
    // 253402300799 is the last time kept; one second more, a negative time or a huge one decodes
    // as 0.
    const Time times[] = {{R"("1700000000")", 1700000000},
                          {"253402300799", 253402300799},
                          {"253402300800", 0},
                          {"-1", 0},
                          {R"("9223372036854775807")", 0},
                          {"1e308", 0}};
    for (const Time& time : times) {
        SCOPED_TRACE(time.member);
        // arg() replaces both %1 marks, so msgTime and readTime are held to the same range with
        // one value.
        const auto message = RVMessageItem::parserOnlineMessage(
            QStringLiteral(R"({"gid":5,"time":%1,"read_time":%1,"content":{"type":0}})").arg(time.member));
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->msgTime, time.seconds);
        EXPECT_EQ(message->readTime, time.seconds);
    }
}

TEST_F(MessageItemTest, OthersMessagesAndOddInputs) {
    // Sender 20002 differs from the signed-in 10001, so the message is not one's own.
    const auto theirs = RVMessageItem::parserOnlineMessage(
        QVariantMap{{"guid", 20002}, {"state", 0}, {"content", QVariantMap{{"type", 0}, {"content", "hi"}}}});
    ASSERT_NE(theirs, nullptr);
    EXPECT_FALSE(theirs->isMyMsg);
    EXPECT_TRUE(theirs->guid.isNull()) << "no promsgid, no guid";
    EXPECT_EQ(theirs->content, "hi");

    // Content that cannot be read does not cost the whole message: it is still returned, with an
    // empty map and type 0.
    const auto badContent =
        RVMessageItem::parserOnlineMessage(QVariantMap{{"msgid", 3}, {"content", "not json"}});
    ASSERT_NE(badContent, nullptr);
    EXPECT_TRUE(badContent->contentParamer.isEmpty());
    EXPECT_EQ(badContent->msgType, 0u);

    // An outer text that is an array, or is cut short, gives null instead of an empty message.
    EXPECT_EQ(RVMessageItem::parserOnlineMessage(QStringLiteral("[1]")), nullptr);
    EXPECT_EQ(RVMessageItem::parserOnlineMessage(QByteArray("{")), nullptr);
}

TEST_F(MessageItemTest, RowKindAndSelectability) {
    struct Case {
        quint64 msgType;
        bool selectable;
        quint64 categoryType;
    };
    // Among these types 120 alone has a category without being given one; 6, 9 and 120 cannot be
    // selected.
    const Case cases[] = {{0, true, 0},  {3, true, 0}, {4, true, 0},    {5, true, 0},
                          {6, false, 0}, {8, true, 0}, {120, false, 2}, {9, false, 0}};
    for (const auto& test : cases) {
        RVMessageItem message;
        message.msgType = test.msgType;
        EXPECT_EQ(message.isEnableSelected(), test.selectable) << test.msgType;
        EXPECT_EQ(message.categoryType(), test.categoryType) << test.msgType;
    }
    RVMessageItem separator;
    separator.msgType = 120;
    // A category set by hand wins over the 2 that type 120 would otherwise give.
    separator.setCategoryType(1);
    EXPECT_EQ(separator.categoryType(), 1u);
}

TEST_F(MessageItemTest, FilePathsUnderDocumentsFollowTheHome) {
    RVMessageItem message;
    // The stored form drops the home and filepath() puts it back in front, so a stored path does
    // not tie a message to one home folder.
    message.setFilepath(Paths::documents() + QStringLiteral("/12/VoiceRecord/a.aac"));
    EXPECT_EQ(message.storedFilepath(), "/Documents/12/VoiceRecord/a.aac");
    EXPECT_EQ(message.filepath(), Paths::home() + "/Documents/12/VoiceRecord/a.aac");

    // A path under tmp must come back unchanged.
    message.setFilepath(Paths::tmp() + QStringLiteral("/x.jpg"));
    EXPECT_EQ(message.filepath(), Paths::tmp() + "/x.jpg");
    // A null path stays null; putting the home in front of it would make the home folder look like
    // a file.
    message.setFilepath(QString());
    EXPECT_TRUE(message.filepath().isNull());
}

TEST_F(MessageItemTest, AudioIsLoadedOnlyWithFileAndUrl) {
    RVMessageItem message;
    const QString path = Paths::documents() + QStringLiteral("/a.aac");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file stays empty: that it exists is enough for audioLoaded, its size is not looked at.
    file.close();
    message.setFilepath(path);
    EXPECT_FALSE(message.audioLoaded());
    message.fileurl = QStringLiteral("http://f/a.aac");
    EXPECT_TRUE(message.audioLoaded());
    message.setFilepath(path + "-missing");
    EXPECT_FALSE(message.audioLoaded());
}

TEST_F(MessageItemTest, ImageCacheKeyPrefersTheBestCachedPicture) {
    RVMessageItem message;
    // Without a fileurl the answer is null, even when the predicate is empty.
    EXPECT_TRUE(message.sdCacheURL({}).isNull());
    const auto nothingCached = [](const QString&) { return false; };

    message.fileurl = QStringLiteral("http://f/anim.GIF");
    // A GIF gets the 240x240 form, with its extension in the original case.
    EXPECT_EQ(message.sdCacheURL(nothingCached), "http://f/anim.GIF_240x240.GIF");

    message.fileurl = QStringLiteral("http://f/p.JPG");
    // The preference runs from the plain 960x960 picture through _90 to _40, and _40 is also the
    // answer when nothing is cached.
    EXPECT_EQ(message.sdCacheURL(nothingCached), "http://f/p.JPG_960x960_40.jpg");
    const auto everythingCached = [](const QString&) { return true; };
    EXPECT_EQ(message.sdCacheURL(everythingCached), "http://f/p.JPG_960x960.JPG");
    const auto onlyQuality2 = [](const QString& url) { return url.endsWith("_90.jpg"); };
    EXPECT_EQ(message.sdCacheURL(onlyQuality2), "http://f/p.JPG_960x960_90.jpg");
}

TEST_F(MessageItemTest, ResizedPictureAddresses) {
    struct Case {
        const char* url;
        int quality;
        const char* expected;
    };
    // Quality 0 keeps the extension as written, 1 gives _40 and 2 gives _90; other numbers,
    // negative ones too, fall back to _40. The forms with a quality write the extension in lower
    // case, and videos get .jpg since the address is that of a still picture. A GIF or an empty
    // address comes back as it was.
    const Case cases[] = {
        {"", 1, ""},
        {"http://f/a.gif", 1, "http://f/a.gif"},
        {"http://f/a.PNG", 0, "http://f/a.PNG_960x960.PNG"},
        {"http://f/a.PNG", 1, "http://f/a.PNG_960x960_40.png"},
        {"http://f/v.MP4", 2, "http://f/v.MP4_960x960_90.jpg"},
        {"http://f/a.PNG", 3, "http://f/a.PNG_960x960_40.png"},
        {"http://f/v.mov", 7, "http://f/v.mov_960x960_40.jpg"},
        {"http://f/a.JPG", -1, "http://f/a.JPG_960x960_40.jpg"},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(RVMessageFormat::resizeImageSizeWithImageUrl(QString::fromLatin1(test.url), test.quality),
                  QString::fromLatin1(test.expected))
            << test.url << " " << test.quality;
    }
    EXPECT_EQ(RVMessageFormat::resizeGifImageWithUrl("http://f/a.gif"), "http://f/a.gif_240x240.gif");
}

TEST_F(MessageItemTest, ChatListSummaries) {
    // Type 42 stands for types without a summary of their own, which share one fallback text.
    const std::pair<quint64, QString> cases[] = {{3, "[图片]"}, {4, "[地理位置]"}, {5, "[语音]"},
                                                 {6, "[文件]"}, {8, "[短视频]"},   {42, "未解析的消息类型"}};
    for (const auto& [type, expected] : cases) {
        RVMessageItem message;
        message.msgType = type;
        EXPECT_EQ(RVMessageFormat::displayMessageTextContent(message), expected) << type;
    }
    RVMessageItem text;
    // A message of type 0 is summed up by its content, and null content stays null.
    EXPECT_TRUE(RVMessageFormat::displayMessageTextContent(text).isNull());
    text.content = QStringLiteral("你好");
    EXPECT_EQ(RVMessageFormat::displayMessageTextContent(text), "你好");
}

TEST_F(MessageItemTest, GuidsFollowTheRecipeAndNeverRepeat) {
    // With the clock frozen, time alone cannot tell two guids apart.
    VirtualTimeScope frozen(9'000'000'000'000);
    // A null first argument enters the hashed text as "(null)", and the frozen time appears in it
    // unshortened.
    const QString expected = QString::fromLatin1(
        QCryptographicHash::hash("10001_90_3_0_9000000000000_(null)", QCryptographicHash::Md5).toHex());
    EXPECT_EQ(RVMessageFormat::createGuidString(QString(), QStringLiteral("0"), 90), expected);
    // Same arguments at the same frozen instant, and still two different guids. The exact hash is
    // expected of the first call alone, so keep that call ahead of these.
    const QString first = RVMessageFormat::createGuidString(QString(), QStringLiteral("0"), 90);
    const QString second = RVMessageFormat::createGuidString(QString(), QStringLiteral("0"), 90);
    EXPECT_NE(first, second);
    EXPECT_EQ(first.size(), 32);
    EXPECT_EQ(first, first.toLower());
}

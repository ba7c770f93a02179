/*
 * Pins the row heights that WQTableViewCellUtility gives for each message kind, chat type and
 * phone, and the cell classes and file texts it chooses. Heights of pictures, files and the like
 * are written out as numbers, while those of texts and transcripts are put together from what
 * RVChatCache measures plus fixed margins, so they don't depend on the installed font. In a group,
 * someone else's bubble is 18 points higher than mine. The current phone is shared state that the
 * loops change and the fixture's TearDown sets back.
 */
#include "BubbleTestFixture.h"

#include "RVChatCache.h"
#include "WQTableViewCellUtility.h"

using namespace bubbles_test;

namespace {

struct HeightCase {
    const char* what;
    quint64 type;
    bool mine;
    // Width and height are the picture's or video's own size in pixels; they stay 0 for kinds that
    // have none.
    int width = 0;
    int height = 0;
    // State 2, a finished transcript, is not in the table because its height depends on measured
    // text; it has a test of its own below.
    qint64 voiceState = 0;
};

// One row per message kind; each is checked one-to-one, in a group as mine and as someone
// else's, on both phones.
const HeightCase kKinds[] = {
    {"landscape picture", 3, false, 1000, 500},
    {"portrait picture", 3, false, 100, 300},
    {"small picture", 3, false, 80, 60},
    {"picture without size", 3, false, 0, 0},
    {"picture with a negative width", 3, false, -5, 300},
    {"landscape video", 8, false, 1000, 500},
    {"portrait video", 8, false, 100, 300},
    {"location", 4, false},
    {"file", 6, false},
    {"voice without transcript", 5, false, 0, 0, 0},
    {"voice converting", 5, false, 0, 0, 1},
    {"voice without text", 5, false, 0, 0, 3},
    {"voice recogniser error", 5, false, 0, 0, 4},
    {"unknown kind", 42, false},
};

// The values are filled in by position, so the order one-to-one, mine in a group, others in a
// group must stay as it is.
struct Expected {
    double oneToOne;
    double groupMine;
    double groupOthers;
};

// Heights on a 375 x 812 phone and on a 375 x 667 one (pictures are limited to a third of
// the screen height, so only tall pictures and videos differ).
Expected expectedOn(const DeviceProfile& profile, const HeightCase& c) {
    const bool tall = profile.screenHeight == 812;
    switch (c.type) {
    // A picture row is the height of the shown picture plus 24: 93 + 24 = 117, 270 + 24 = 294, 60
    // + 24 = 84. The third value adds the group's 18, as in 117 + 18 = 135.
    case 3:
        if (c.width == 1000) {
            return {117, 117, 135}; // 187 x 93
        }
        if (c.width == 100) {
            // A third of the screen is 812 / 3, cut to 270, or 667 / 3, cut to 222. The width
            // follows the 100 to 300 shape, giving 90 and 74.
            return tall ? Expected{294, 294, 312} : Expected{246, 246, 264}; // 90 x 270, 74 x 222
        }
        if (c.width == 80) {
            // A picture that fits within the limits is not enlarged.
            return {84, 84, 102}; // kept at 80 x 60
        }
        // Both the missing size and the negative width end here, so a size that cannot be used
        // gives the default and not an empty or negative row.
        return {215, 215, 233}; // default 255 x 191
    // Videos are scaled like pictures but add only 8: 93 + 8 = 101, 270 + 8 = 278 and 222 + 8 =
    // 230.
    case 8:
        if (c.width == 1000) {
            return {101, 101, 119}; // no bottom margin
        }
        return tall ? Expected{278, 278, 296} : Expected{230, 230, 248};
    case 4:
        return {156, 156, 174};
    case 6:
        return {80, 80, 98};
    case 5:
        // Any state but 0 opens the transcript part, which adds 38 even without text: 60 + 38 =
        // 98.
        return c.voiceState == 0 ? Expected{60, 60, 78} : Expected{98, 98, 116};
    default:
        // An unknown kind takes practically no room, and a group adds nothing to it.
        return {0.01, 0.01, 0.01};
    }
}

} // namespace

class BubbleHeightsTest : public BubbleTest {};

TEST_F(BubbleHeightsTest, EveryKindOnBothPhonesOneToOneAndInAGroup) {
    for (const DeviceProfile& profile : {DeviceProfile::iPhoneX(), DeviceProfile::iPhone8()}) {
        // The phone has to be set before a height is asked for, since the limit for pictures comes
        // from its screen.
        DeviceProfile::setCurrent(profile);
        for (const HeightCase& c : kKinds) {
            const Expected expected = expectedOn(profile, c);
            auto row = message(c.type, false, QStringLiteral("地点"));
            row->width = c.width;
            row->height = c.height;
            row->voiceTranslateStatus = c.voiceState;
            const QString where = QStringLiteral("%1 on %2").arg(QLatin1String(c.what), profile.name);
            EXPECT_DOUBLE_EQ(WQTableViewCellUtility::heightForRowWithMessage(*row, 1), expected.oneToOne)
                << qPrintable(where);
            EXPECT_DOUBLE_EQ(WQTableViewCellUtility::heightForRowWithMessage(*row, 2), expected.groupOthers)
                << qPrintable(where);
            // The message is turned into mine only after the two checks that need it to be someone
            // else's.
            row->isMyMsg = true;
            EXPECT_DOUBLE_EQ(WQTableViewCellUtility::heightForRowWithMessage(*row, 2), expected.groupMine)
                << qPrintable(where);
        }
    }
}

// A text row is the measured text plus 12 inside the bubble, but at least 40, plus 8 above and 12
// below. One short line gives 40 + 8 + 12 = 60, and 78 for others in a group.
TEST_F(BubbleHeightsTest, TextRowsFollowTheMeasuredDisplayText) {
    auto& cache = RVChatCache::shared();
    const int width = WQTableViewCellUtility::textMaxWidth();
    EXPECT_EQ(width, 375 - 153);
    const double line = cache.sizeCacheWithFont(16, QStringLiteral("好的"), width).height();
    ASSERT_GT(line, 0);
    // With 12 of padding, a line under 28 stays below 40. In a larger font the fixed 60 and 78 in
    // the table would no longer hold.
    ASSERT_LT(line, 28) << "one line is under the 40-point minimum";
    const QString longText = QString(60, QChar(0x6f9c)); // a few lines of 澜
    const double lines = cache.sizeCacheWithFont(16, longText, width).height();
    // Makes sure the text really wraps, so that its case measures several lines and not the
    // minimum.
    ASSERT_GT(lines, 2 * line);
    const QString quote = quoteSegment("90001", "123", "1700000000", QStringLiteral("在吗"));
    // The quote is measured as the header and text that are displayed, the string
    // applyContentStringWithContent makes, and not as the segment.
    const double quoted =
        cache
            .sizeCacheWithFont(16, cache.applyContentStringWithContent(quote + QStringLiteral("好的"), 0),
                               width)
            .height();

    struct TextCase {
        const char* what;
        QString content;
        double oneToOne;
        double groupMine;
        double groupOthers;
    };
    const TextCase cases[] = {
        {"one short line", QStringLiteral("好的"), 60, 60, 78},
        {"empty text", QString(), 60, 60, 78},
        {"several lines", longText, lines + 12 + 8 + 12, lines + 12 + 8 + 12, lines + 12 + 26 + 12},
        {"a quote above one line", quote + QStringLiteral("好的"), line + quoted + 2 + 12 + 8 + 12,
         line + quoted + 2 + 12 + 8 + 12, line + quoted + 2 + 12 + 26 + 12},
        // The segments are measured as the text that is shown, not as their JSON.
        {"a mention", mentionSegment("20001", QStringLiteral("王小明")) + QStringLiteral("好的"), 60, 60, 78},
    };
    // Both phones are 375 wide, so the sizes measured above on the first one are right for the
    // second too.
    for (const DeviceProfile& profile : {DeviceProfile::iPhoneX(), DeviceProfile::iPhone8()}) {
        DeviceProfile::setCurrent(profile);
        for (const TextCase& c : cases) {
            auto row = message(0, false, c.content);
            EXPECT_DOUBLE_EQ(WQTableViewCellUtility::heightForRowWithMessage(*row, 1), c.oneToOne) << c.what;
            EXPECT_DOUBLE_EQ(WQTableViewCellUtility::heightForRowWithMessage(*row, 2), c.groupOthers)
                << c.what;
            row->isMyMsg = true;
            EXPECT_DOUBLE_EQ(WQTableViewCellUtility::heightForRowWithMessage(*row, 2), c.groupMine) << c.what;
        }
    }
}

TEST_F(BubbleHeightsTest, TimeAndNoticeRowsAreFortyEightAndTranscriptsAddTheirText) {
    auto time = message(0, false);
    // The category alone makes this a time row; as a plain empty text it would be 78 high in a
    // group.
    time->setCategoryType(1);
    auto recall = message(120, true, QStringLiteral("你撤回了一条消息"));
    EXPECT_DOUBLE_EQ(WQTableViewCellUtility::heightForRowWithMessage(*time, 2), 48);
    // Both are asked as group rows, yet neither gets the 18 points that someone else's bubble has
    // there.
    EXPECT_DOUBLE_EQ(WQTableViewCellUtility::heightForRowWithMessage(*recall, 2), 48);

    auto voice = message(5, false);
    voice->voiceTranslateStatus = 2;
    voice->voiceTranslateText = QStringLiteral("明天上午十点到店里取货");
    // The transcript wraps at 375 - 121 - 24 = 230, and its height is cut to a whole number before
    // the margins are added.
    const int transcript =
        int(RVChatCache::shared().sizeCacheWithFont(16, voice->voiceTranslateText, 375 - 121 - 24).height());
    ASSERT_GT(transcript, 0);
    // This is the voice row's 60 plus the 38 of the transcript part, the same 98 as for a
    // transcript without text, with the text on top.
    EXPECT_DOUBLE_EQ(WQTableViewCellUtility::heightForRowWithMessage(*voice, 1), transcript + 60 + 38);
    EXPECT_DOUBLE_EQ(WQTableViewCellUtility::heightForRowWithMessage(*voice, 2), transcript + 78 + 38);
}

TEST_F(BubbleHeightsTest, RowClassesAndFileTexts) {
    struct ClassCase {
        quint64 type;
        const char* filename;
        const char* className;
    };
    // The ending of the name counts only for pictures, and in either case of letters: a.GIF as
    // type 3 is an animated picture, while a.gif as type 6 stays a file. Type 120 gets the base
    // cell.
    const ClassCase classes[] = {
        {3, "a.GIF", "WQMessageOfGifImageCell"}, {3, "a.jpg", "WQMessageOfImageCell"},
        {4, "", "WQMessageOfMapCell"},           {6, "a.gif", "WQMessageOfFileCell"},
        {8, "a.mp4", "WQMessageOfVideoCell"},    {5, "", "WQMessageOfVoiceCell"},
        {0, "", "WQMessageOfTextCell"},          {120, "", "WQBaseMessageCell"}};
    for (const ClassCase& c : classes) {
        auto row = message(c.type, true);
        row->filename = QString::fromLatin1(c.filename);
        EXPECT_EQ(WQTableViewCellUtility::cellClassNameForMessage(*row), QLatin1String(c.className));
    }

    // Bytes are shown whole up to 1023, then with two decimals: 1536 / 1024 = 1.50KB. M is the
    // largest unit, so 5 x 1024 M shows as 5120.00M. The LL keeps that product from overflowing an
    // int.
    const std::pair<qint64, const char*> sizes[] = {
        {0, "0B"},        {1023, "1023B"},    {1024, "1.00KB"},
        {1536, "1.50KB"}, {1048576, "1.00M"}, {5LL * 1024 * 1024 * 1024, "5120.00M"}};
    for (const auto& [bytes, text] : sizes) {
        EXPECT_EQ(WQTableViewCellUtility::translateDisplayFileSize(bytes), QLatin1String(text)) << bytes;
    }

    auto mine = message(6, true);
    // A status outside 0 to 3 gives no text.
    const std::pair<quint64, QString> states[] = {{0, QStringLiteral("发送成功")},
                                                  {1, QStringLiteral("发送失败")},
                                                  {2, QStringLiteral("发送中")},
                                                  {3, QStringLiteral("排队中")},
                                                  {7, QString()}};
    for (const auto& [status, text] : states) {
        mine->status = status;
        EXPECT_EQ(WQTableViewCellUtility::backtrackFileSendState(*mine), text) << status;
    }
    // For a received file the text tells whether it is on the disk, so the first check comes
    // before a path is set and the second after the file is written.
    auto received = message(6, false);
    received->fileurl = QStringLiteral("http://127.0.0.1/files/report.pdf");
    received->filename = QStringLiteral("report.pdf");
    EXPECT_EQ(WQTableViewCellUtility::backtrackFileSendState(*received), QStringLiteral("未下载"));
    QFile file(m_home.path() + QStringLiteral("/report.pdf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF");
    file.close();
    received->setFilepath(file.fileName());
    EXPECT_EQ(WQTableViewCellUtility::backtrackFileSendState(*received), QStringLiteral("已下载"));
}

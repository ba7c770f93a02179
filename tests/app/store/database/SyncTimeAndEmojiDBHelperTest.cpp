/*
 * Covers two small tables of the user store: sync times, with one value per type, and recently
 * used emojis, ordered by use and age. Emojis are inserted under a virtual clock, because their
 * stored time decides the order among equally used ones and must be predictable. The tests advance
 * that clock between inserts and then read the result through selectRecentEmojis().
 */
#include "RVEmojiDBHelper.h"
#include "RVSyncTimeDBHelper.h"
#include "StoreTestFixture.h"

#include "Clock.h"

namespace {

// No time is set here; the checks on addTime below rely on the insert taking it from the clock.
WQEmoji emoji(const QString& name, int useCount = 1) {
    WQEmoji item;
    item.emojiName = name;
    item.useCount = useCount;
    item.type = 0;
    return item;
}

} // namespace

using SyncTimeAndEmojiDBHelperTest = StoreTest;

TEST_F(SyncTimeAndEmojiDBHelperTest, SyncTimesAreOnePerKind) {
    EXPECT_EQ(RVSyncTimeDBHelper::selectWithMethod(2), nullptr);
    ASSERT_TRUE(RVSyncTimeDBHelper::insertOrReplaceAccount(*RVSyncTimeItem::factoryWithType(2, "100")));
    // Same type as the line before, so "200" replaces "100"; the entry of type 1 that follows
    // stands on its own.
    ASSERT_TRUE(RVSyncTimeDBHelper::insertOrReplaceAccount(*RVSyncTimeItem::factoryWithType(2, "200")));
    ASSERT_TRUE(RVSyncTimeDBHelper::insertOrReplaceAccount(*RVSyncTimeItem::factoryWithType(1, "5")));
    EXPECT_EQ(RVSyncTimeDBHelper::selectWithMethod(2)->time, "200");
    EXPECT_EQ(RVSyncTimeDBHelper::selectWithMethod(1)->time, "5");
}

TEST_F(SyncTimeAndEmojiDBHelperTest, UsesCountUpAndRefreshTheTime) {
    VirtualTimeScope time(1'700'000'000'500);
    WQEmoji smile = emoji(QStringLiteral("微笑"), 3);
    smile.emojiURL = QStringLiteral("http://e/1.png");
    ASSERT_TRUE(RVEmojiDBHelper::insertOneEmoji(smile));
    auto stored = RVEmojiDBHelper::selectRecentEmojis().front();
    EXPECT_EQ(stored->useCount, 3);
    // The clock's 1700000000500 ms are stored as whole seconds, without the half.
    EXPECT_EQ(stored->addTime, 1'700'000'000);

    Clock::advance(60);
    // The count of 99 is ignored for a name already stored: the insert counts as one more use, so
    // 3 becomes 4. The missing URL does not wipe the stored one either.
    WQEmoji again = emoji(QStringLiteral("微笑"), 99);
    ASSERT_TRUE(RVEmojiDBHelper::insertOneEmoji(again));
    stored = RVEmojiDBHelper::selectRecentEmojis().front();
    EXPECT_EQ(stored->useCount, 4);
    EXPECT_EQ(stored->addTime, 1'700'000'060);
    EXPECT_EQ(stored->emojiURL, "http://e/1.png");

    WQEmoji nameless = emoji(QString());
    // The name identifies an emoji, so one without a name is refused.
    EXPECT_FALSE(RVEmojiDBHelper::insertOneEmoji(nameless));
}

TEST_F(SyncTimeAndEmojiDBHelperTest, RecentRowHoldsSevenMostUsedThenNewest) {
    VirtualTimeScope time;
    for (int i = 1; i <= 9; ++i) {
        WQEmoji item = emoji(QStringLiteral("e%1").arg(i), i <= 2 ? 5 : 1);
        ASSERT_TRUE(RVEmojiDBHelper::insertOneEmoji(item));
        // Times are stored in whole seconds, so a full second is needed to give each emoji its own
        // place in the order.
        Clock::advance(1);
    }
    QStringList names;
    for (const auto& item : RVEmojiDBHelper::selectRecentEmojis()) {
        names << item->emojiName;
    }
    // e1 and e2 lead with five uses, the newer first. The others have one use each and follow
    // newest first, until the limit of seven leaves out e4 and e3.
    EXPECT_EQ(names, (QStringList{"e2", "e1", "e9", "e8", "e7", "e6", "e5"}));
    ASSERT_TRUE(RVEmojiDBHelper::clearAllEmojis());
    EXPECT_TRUE(RVEmojiDBHelper::selectRecentEmojis().empty());
}

TEST_F(SyncTimeAndEmojiDBHelperTest, EmojiPathsInDocumentsFollowTheHome) {
    WQEmoji sticker = emoji(QStringLiteral("sticker"));
    sticker.setEmojiPath(m_home.path() + QStringLiteral("/Documents/10001/collectImage/s.gif"));
    WQEmoji character = emoji(QStringLiteral("1"));
    // Here the path is a character and not a file, and it must come back unchanged.
    character.setEmojiPath(QStringLiteral("😀"));
    ASSERT_TRUE(RVEmojiDBHelper::insertOneEmoji(sticker));
    ASSERT_TRUE(RVEmojiDBHelper::insertOneEmoji(character));
    for (const auto& item : RVEmojiDBHelper::selectRecentEmojis()) {
        if (item->emojiName == "sticker") {
            EXPECT_EQ(item->emojiPath(), m_home.path() + "/Documents/10001/collectImage/s.gif");
        } else {
            EXPECT_EQ(item->emojiPath(), "😀");
        }
    }
}

/*
 * Checks the data behind the emoji keyboard, from the shipped lists and their pictures through the
 * property-list reader and the row builder up to the shared manager and its menu. The tests of the
 * recent row record picks in the store with use(), and the builder joins those picks with the
 * shipped faces to make a row of seven. The manager builds in the background, so a test calls
 * waitForBuilds() before it reads a result. The manager is one object shared by the tests, so what
 * one leaves in it can reach the next.
 */
#include "WQEmojiBundle.h"
#include "WQEmojiDataManager.h"
#include "WQEmojiFaceGroupBuilder.h"
#include "WQPropertyList.h"

#include "../../store/database/StoreTestFixture.h"

#include "AnimatedImage.h"
#include "Clock.h"
#include "ImageAssets.h"
#include "RVEmojiDBHelper.h"
#include "UserSession.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Keeps the row's order, so comparing the result checks the order as well as the content.
QStringList names(const WQEmojiRow& row) {
    QStringList result;
    for (const auto& emoji : row) {
        result.append(emoji->emojiName);
    }
    return result;
}

// Gives the faces expected as fillers: the first count names in shipped order, passing over those
// in skipping. A skipped name does not use up a place, so the result is still count long if the
// list is long enough.
QStringList firstFaceNames(qsizetype count, const QStringList& skipping = {}) {
    QStringList result;
    for (const QString& code : WQEmojiBundle::faceList()) {
        const QString name = WQEmojiBundle::faceNameOfCode(code);
        if (result.size() < count && !skipping.contains(name)) {
            result.append(name);
        }
    }
    return result;
}

// Records uses of emoji one virtual second apart, as the keyboard does on every pick.
void use(const QString& name, int times, qint64 type = 0, const QString& path = {}) {
    for (int i = 0; i < times; ++i) {
        WQEmoji emoji;
        emoji.type = type;
        emoji.groupID = QStringLiteral("1");
        emoji.emojiName = name;
        emoji.setEmojiPath(path);
        emoji.useCount = 1;
        // A failed ASSERT leaves only this helper, which must return void for it to compile; the
        // calling test carries on.
        ASSERT_TRUE(RVEmojiDBHelper::insertOneEmoji(emoji));
        // Moves time on after each pick, so two emoji with equal counts still differ in when they
        // were last used. It needs the virtual clock that the fixture turns on.
        Clock::advance(1);
    }
}

} // namespace

TEST(EmojiListsTest, ShippedFacesHaveAKeyboardPictureAndAnAnimatedPictureEach) {
    const QStringList& faces = WQEmojiBundle::faceList();
    ASSERT_GE(faces.size(), 60);
    // One or more letters, digits or Chinese characters inside square brackets, such as [微笑].
    // Empty brackets, spaces and punctuation do not match.
    const QRegularExpression code(QStringLiteral("^\\[[a-zA-Z0-9\\x{4e00}-\\x{9fa5}]+\\]$"));
    for (const QString& face : faces) {
        SCOPED_TRACE(face.toStdString());
        EXPECT_TRUE(code.match(face).hasMatch());
        const QString name = WQEmojiBundle::faceNameOfCode(face);
        // The name can be had by function or by dictionary, and both must agree, since the
        // pictures below are looked up by it.
        EXPECT_EQ(WQEmojiBundle::faceDictionary().value(face), name);
        EXPECT_FALSE(ImageAssets::image(name).isNull());
        QFile gif(WQEmojiBundle::faceGifPath(name));
        ASSERT_TRUE(gif.open(QIODevice::ReadOnly));
        AnimatedImage image(gif.readAll());
        EXPECT_TRUE(image.isValid());
    }
    EXPECT_GE(WQEmojiBundle::emojisList().size(), 24);
}

TEST(EmojiListsTest, PropertyListsOfTheTwoShapesAreReadAndOthersRefused) {
    const QByteArray array = "<?xml version=\"1.0\"?><plist version=\"1.0\"><array>"
                             "<string>[微笑]</string><string>[a&amp;b]</string></array></plist>";
    EXPECT_EQ(WQPropertyList::readStringArray(array), QStringList({"[微笑]", "[a&b]"}));
    const QByteArray dict =
        "<plist><dict><key>10</key><string>A</string><key>2</key><string>B</string></dict></plist>";
    const auto entries = WQPropertyList::readStringDictionary(dict);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 2);
    // "10" is still ahead of "2": the reader keeps the order of the document and leaves sorting to
    // the builder.
    EXPECT_EQ(entries->at(0), std::make_pair(QStringLiteral("10"), QStringLiteral("A")));

    // A refusal is an empty optional, not an empty list. The cases are a dictionary read as an
    // array, a wrong element type, a key without a value, a document cut short and a missing file.
    EXPECT_FALSE(WQPropertyList::readStringArray(dict));
    EXPECT_FALSE(WQPropertyList::readStringArray("<plist><array><integer>1</integer></array></plist>"));
    EXPECT_FALSE(WQPropertyList::readStringDictionary("<plist><dict><key>1</key></dict></plist>"));
    EXPECT_FALSE(WQPropertyList::readStringArray("<plist><array><string>cut"));
    EXPECT_FALSE(WQPropertyList::readStringArrayFile(QStringLiteral("/no/such/FaceList.plist")));
}

TEST(EmojiListsTest, SystemEmojiAreOrderedByTheNumberTheirKeysBeginWith) {
    const auto row =
        WQEmojiFaceGroupBuilder::systemEmoji({{"10", "🎉"}, {"2", "😂"}, {"1", "😀"}, {"x", "❓"}, {"3a", "👍"}});
    // Keys are compared as numbers, so "10" comes after "2", which text order would reverse. "3a"
    // counts as 3, and "x", which begins with no number, goes ahead of 1.
    EXPECT_EQ(names(row), QStringList({"x", "1", "2", "3a", "10"}));
    // A system emoji has no picture file: its path holds the character itself, and its name is the
    // key.
    EXPECT_EQ(row.at(1)->emojiPath(), QStringLiteral("😀"));
    EXPECT_EQ(row.at(1)->type, 1);
    EXPECT_EQ(row.at(1)->groupID, QStringLiteral("1"));
}

class RecentEmojiRowTest : public StoreTest {
protected:
    void SetUp() override {
        // The clock turns virtual before the store is set up and back only after the store is torn
        // down, so the store does not see time jump between the two.
        Clock::setVirtual(true);
        StoreTest::SetUp();
    }
    void TearDown() override {
        StoreTest::TearDown();
        Clock::setVirtual(false);
    }

    // Builds the row anew from what the store holds at the time of the call, so a test records its
    // uses first.
    [[nodiscard]] static WQEmojiRow recentRow() {
        const auto faces = WQEmojiFaceGroupBuilder::faces(WQEmojiBundle::faceList());
        return WQEmojiFaceGroupBuilder::recentRow(RVEmojiDBHelper::selectRecentEmojis(), faces,
                                                  WQEmojiDataManager::sharedEmojiManager().emojiCache());
    }
};

TEST_F(RecentEmojiRowTest, AnEmptyTableGivesTheFirstSevenFaces) {
    EXPECT_EQ(names(recentRow()), firstFaceNames(7));
}

TEST_F(RecentEmojiRowTest, ThreeUsedComeFirstByUseThenTimeAndFacesFillTheRowToSeven) {
    const QString thirdFace = firstFaceNames(3).at(2);
    // "1" has two uses and leads. 酷 and this face have one each, and 酷 was picked later, so it
    // comes second and this face third.
    use(thirdFace, 1);
    use(QStringLiteral("1"), 2, 1, QStringLiteral("stale"));
    use(QStringLiteral("酷"), 1);

    const WQEmojiRow row = recentRow();
    EXPECT_EQ(names(row).mid(0, 3), QStringList({"1", "酷", thirdFace}));
    // Four fillers bring the three used to seven. The two used faces are skipped so that they
    // don't appear twice; "1" is a system emoji and not among the faces.
    EXPECT_EQ(names(row).mid(3), firstFaceNames(4, {thirdFace, "酷"}));
    // A system emoji shows the character listed now, not the one stored with the use.
    EXPECT_EQ(row.at(0)->emojiPath(), WQEmojiBundle::emojisList().at(0).second);
}

TEST_F(RecentEmojiRowTest, SevenOrMoreUsedGiveExactlyTheSevenMostUsedAndNoFace) {
    const QStringList used = {"酷", "色", "晕", "困", "睡", "吐", "嘘", "哼", "乖"};
    for (int i = 0; i < used.size(); ++i) {
        // Counts run from 9 for the first name down to 1 for the last. 哼 and 乖 were picked latest
        // but have the fewest uses, 2 and 1, so they drop out: count goes before time.
        use(used.at(i), int(used.size()) - i);
    }
    EXPECT_EQ(names(recentRow()), used.mid(0, 7));
}

TEST_F(RecentEmojiRowTest, ManagerHandsTheFaceGroupToTheScreenAndReportsEveryRebuild) {
    auto& manager = WQEmojiDataManager::sharedEmojiManager();
    // Clears what earlier tests left in the shared manager, so that the empty list checked below
    // is really the starting state.
    manager.userSessionDidEnd();

    // Before any group-list build: the face group is built, the list stays empty, no one is told.
    manager.updateRecentEmoji();
    manager.waitForBuilds();
    EXPECT_TRUE(manager.emojiGroupArray().isEmpty());
    ASSERT_TRUE(manager.defaultFaceGroup());
    EXPECT_EQ(names(manager.defaultFaceGroup()->recentData), firstFaceNames(7));

    QList<WQEmojiGroupList> reports;
    // The callback is kept for later rebuilds too, which is why updateRecentEmoji() below adds a
    // second report. It refers to the local reports list, so it must not be called once the test
    // is over; the logout at the end sees to that.
    manager.emojiGroupDataByUserID(QStringLiteral("10001"), 1,
                                   [&](const WQEmojiGroupList& groups) { reports.append(groups); });
    manager.waitForBuilds();
    ASSERT_EQ(reports.size(), 1);
    ASSERT_EQ(reports.at(0).size(), 1);
    const auto& group = *reports.at(0).at(0);
    EXPECT_EQ(group.type, 0);
    EXPECT_EQ(group.groupID, QStringLiteral("0"));
    EXPECT_EQ(group.groupIcon, QStringLiteral("icon_chat_input_emoji_bar_face"));
    EXPECT_EQ(group.data.size(), WQEmojiBundle::faceList().size());
    EXPECT_EQ(group.emojiData.size(), WQEmojiBundle::emojisList().size());

    use(QStringLiteral("酷"), 1);
    manager.updateRecentEmoji();
    manager.waitForBuilds();
    ASSERT_EQ(reports.size(), 2);
    EXPECT_EQ(reports.at(1).at(0)->recentData.at(0)->emojiName, QStringLiteral("酷"));
    // Compares pointers: the manager's list holds the very group that was reported, not an equal
    // copy.
    EXPECT_EQ(manager.emojiGroupArray().at(0), reports.at(1).at(0));

    // Logout: the next user's screen is not told, and a build running then is dropped.
    manager.updateRecentEmoji();
    // Comes between the start of a build and the wait for it, so the build can still be under way
    // at logout. The wait then gives a late report the chance to show up before the count is
    // checked.
    UserSession::end();
    manager.waitForBuilds();
    EXPECT_EQ(reports.size(), 2);
    EXPECT_TRUE(manager.emojiGroupArray().isEmpty());
}

TEST(EmojiMoreMenuTest, FourItemsInPanelOrderWhateverTheArguments) {
    auto& manager = WQEmojiDataManager::sharedEmojiManager();
    for (const auto& [chatType, staff] : {std::pair{1, false}, std::pair{2, true}}) {
        // The second round runs on the same manager, so a size of 4 also shows that the list is
        // replaced and doesn't grow to 8.
        manager.configMoreMenuViewDataSource(chatType, staff);
        const auto& items = manager.moreMenuDataSource();
        ASSERT_EQ(items.size(), 4);
        QStringList titles;
        QList<quint64> types;
        for (const auto& item : items) {
            titles.append(item.title);
            types.append(item.type);
        }
        EXPECT_EQ(titles, QStringList({"图片", "拍摄", "文件", "位置"}));
        // The type is not the position: the second item has type 2 and the third type 1. Code that
        // handles a tap must go by the type.
        EXPECT_EQ(types, QList<quint64>({0, 2, 1, 3}));
        EXPECT_EQ(items.at(3).highImagePath, QStringLiteral("icon_chatting_more_location_high"));
    }
}

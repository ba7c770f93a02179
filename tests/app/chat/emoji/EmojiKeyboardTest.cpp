// The emoji keyboard as the input bar uses it: pages per group, the face page's sections and
// delete key, the bottom bar's selection and send key, sticker pages, and what it reports.
#include "AnimatedImage.h"
#include "AnimatedImageView.h"
#include "DeviceProfile.h"
#include "ImageAssets.h"
#include "RVButton.h"
#include "TestSupport.h"
#include "UIAccessibilityAudit.h"
#include "UICollectionView.h"
#include "UICollectionViewLayout.h"
#include "UIImageView.h"
#include "WQEmojiBundle.h"
#include "WQEmojiFaceGroupBuilder.h"
#include "WQEmojiFaceHeadView.h"
#include "WQEmojiFaceItemCell.h"
#include "WQEmojiGroupCell.h"
#include "WQEmojiImageItemCell.h"
#include "WQEmojiMenuView.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// Keeps the keyboard's reports as plain values, names in the order they came and counters for the
// two keys, so that a test can compare them after the clicks are over.
struct KeyboardLog : WQEmojiMenuViewDelegate {
    QStringList picked;
    int deletes = 0;
    int sends = 0;
    void emojiKeyboard(WQEmojiMenuView*, const std::shared_ptr<const WQEmoji>& item) override {
        picked.append(item->emojiName);
    }
    void emojiKeyboardDidClickDeleteBtn() override { ++deletes; }
    void emojiKeyboardSendButtonDown() override { ++sends; }
};

// Every reported index is kept in order, so a repeated report shows as a longer list and not only
// as a right last value.
struct BarLog : WQEmojiMenuBottomBarDelegate {
    QList<int> selected;
    int sends = 0;
    void emojiMenuBottomBar(WQEmojiMenuBottomBar*, const std::shared_ptr<const WQEmojiGroup>&,
                            int index) override {
        selected.append(index);
    }
    void emojiMenuBottomBarSendButtonDown(WQEmojiMenuBottomBar*) override { ++sends; }
};

// The recent row is built with nothing in its first and last arguments and still comes out seven
// long, which is the count the first test expects in section 0.
std::shared_ptr<const WQEmojiGroup> faceGroup() {
    WQEmojiRow faces = WQEmojiFaceGroupBuilder::faces(WQEmojiBundle::faceList());
    WQEmojiRow system = WQEmojiFaceGroupBuilder::systemEmoji(WQEmojiBundle::emojisList());
    WQEmojiRow recent = WQEmojiFaceGroupBuilder::recentRow({}, faces, {});
    return WQEmojiFaceGroupBuilder::faceGroup(faces, system, recent);
}

// The type argument goes to the group alone; its stickers stay type 5 whatever it is. Names are
// the id and the index, so item 3 of the group "fun" is reported as "fun-3".
std::shared_ptr<const WQEmojiGroup> stickerGroup(qint64 type, int count, const QString& id) {
    auto group = std::make_shared<WQEmojiGroup>();
    group->type = type;
    group->groupID = id;
    group->groupIcon = QStringLiteral("icon_chat_input_emoji_bar_face");
    group->groupIconHigh = group->groupIcon;
    for (int i = 0; i < count; ++i) {
        auto sticker = std::make_shared<WQEmoji>();
        sticker->type = 5; // the add-a-sticker item: shows at once, no download
        sticker->emojiName = QStringLiteral("%1-%2").arg(id).arg(i);
        group->data.append(sticker);
    }
    return group;
}

} // namespace

// Owns the keyboard through a raw pointer. TearDown runs before the members are destroyed, so the
// log still exists while the keyboard that points at it is deleted.
class EmojiKeyboardTest : public ::testing::Test {
protected:
    // Set again before each test because the expected frames assume a 375-point screen, and the
    // screenshot test leaves another profile behind.
    void SetUp() override { DeviceProfile::setCurrent(DeviceProfile::iPhoneX()); }
    // Tests that use a bar or a cell on its own leave the pointer null, and deleting null does
    // nothing.
    void TearDown() override { delete keyboard; }

    // Overwrites the pointer without freeing an earlier keyboard, so a test that opens twice has
    // to delete the first one itself. Events are run at the end so that the pages are laid out
    // before a test measures them.
    void open(const WQEmojiGroupList& groups) {
        keyboard = new WQEmojiMenuView();
        keyboard->setDelegate(&log);
        keyboard->show();
        keyboard->setEmojiGroupData(groups);
        processEvents();
    }
    WQEmojiScrollFaceCell* facePage() const { return keyboard->emojiCell(); }
    // Takes the section first, the reverse of IndexPath::forItem. The click goes through the
    // widget, so hit testing is covered as well, unlike a direct tapItem call.
    void tapFace(int section, int item) {
        UICollectionView* grid = facePage()->collectionView();
        const QRectF frame = grid->frameForItemAtIndexPath(IndexPath::forItem(item, section));
        grid->scrollRectToVisible(frame, false);
        processEvents();
        // Item frames are in content coordinates and the click is in the view's, so the offset is
        // taken off: a centre at y 400 with the grid scrolled by 250 is clicked at y 150. The
        // offset has to be read after the scroll above.
        const QPointF centre = frame.center() - grid->contentOffset();
        QTest::mouseClick(grid, Qt::LeftButton, {}, centre.toPoint());
        processEvents();
    }

    WQEmojiMenuView* keyboard = nullptr;
    KeyboardLog log;
};

TEST_F(EmojiKeyboardTest, FaceGroupShowsOnePageThreeTitledSectionsAndOneBarIcon) {
    const auto group = faceGroup();
    open({group});
    ASSERT_NE(facePage(), nullptr);
    EXPECT_EQ(keyboard->collectionView()->numberOfSections(), 1);
    // The pages and the bar stack without a gap: 203 points of pages, then the bar from y 203 with
    // 37 more, 240 in all.
    EXPECT_EQ(keyboard->collectionView()->geometry(), QRect(0, 0, 375, 203));
    EXPECT_EQ(keyboard->emojiMenuBottomBar()->geometry(), QRect(0, 203, 375, 37));
    EXPECT_EQ(keyboard->emojiMenuBottomBar()->collectionView()->numberOfItemsInSection(0), 1);
    // Nothing has been tapped yet; handing over the groups is enough to select the first icon.
    EXPECT_EQ(keyboard->emojiMenuBottomBar()->curIndexPath(), IndexPath::forItem(0, 0));

    UICollectionView* grid = facePage()->collectionView();
    ASSERT_EQ(grid->numberOfSections(), 3);
    EXPECT_EQ(grid->numberOfItemsInSection(0), 7);
    EXPECT_EQ(grid->numberOfItemsInSection(1), group->data.size());
    EXPECT_EQ(grid->numberOfItemsInSection(2), group->emojiData.size());
    auto* header = qobject_cast<WQEmojiFaceHeadView*>(grid->supplementaryViewForElementKind(
        UICollectionElementKindSectionHeader, IndexPath::forItem(0, 0)));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->titleS(), QStringLiteral("常用表情"));
    // Seven faces a row with the 9-point insets on a 375-point screen.
    EXPECT_DOUBLE_EQ(grid->frameForItemAtIndexPath(IndexPath::forItem(0, 1)).left(), 9);
    EXPECT_DOUBLE_EQ(grid->frameForItemAtIndexPath(IndexPath::forItem(6, 1)).right(), 375 - 9);
    EXPECT_GT(grid->frameForItemAtIndexPath(IndexPath::forItem(7, 1)).top(),
              grid->frameForItemAtIndexPath(IndexPath::forItem(6, 1)).top());
}

// Every system emoji fits its 36-point item, and the bundle's faces play their animations.
TEST_F(EmojiKeyboardTest, EmojiFitTheirItemsAndFacesMove) {
    const auto group = faceGroup();
    open({group});
    UICollectionView* grid = facePage()->collectionView();
    // Scrolls first and runs events because a collection view hands out cells for visible items;
    // asking for one further down without this would give null.
    auto cellAt = [&](int item, int section) {
        const IndexPath path = IndexPath::forItem(item, section);
        grid->scrollRectToVisible(grid->frameForItemAtIndexPath(path), false);
        processEvents();
        return qobject_cast<WQEmojiFaceItemCell*>(grid->cellForItemAtIndexPath(path));
    };
    // Without this check an empty section would skip the loop and the test would pass with nothing
    // measured.
    ASSERT_GT(grid->numberOfItemsInSection(2), 0);
    for (int i = 0; i < grid->numberOfItemsInSection(2); ++i) {
        WQEmojiFaceItemCell* cell = cellAt(i, 2);
        ASSERT_NE(cell, nullptr) << i;
        const QString text = cell->emojiLabel()->text();
        EXPECT_LE(QFontMetricsF(cell->emojiLabel()->font()).horizontalAdvance(text),
                  WQEmojiFaceItemCell::kFaceSide)
            << i << " " << text.toStdString();
    }
    // The first face of the bundle. More than one frame is required, so a file decoded as a still
    // picture fails here even though it would look right.
    WQEmojiFaceItemCell* face = cellAt(0, 1);
    ASSERT_NE(face, nullptr);
    ASSERT_NE(face->imageView()->animatedImage(), nullptr);
    EXPECT_GT(face->imageView()->animatedImage()->frameCount(), 1);
    EXPECT_TRUE(face->imageView()->isAnimating());
}

TEST_F(EmojiKeyboardTest, TapsOnFacesDeleteAndSendReachTheDelegate) {
    const auto group = faceGroup();
    open({group});
    tapFace(1, 2);
    tapFace(2, 0);
    // An assertion, not an expectation, because the two reads below would run past the end of a
    // shorter list.
    ASSERT_EQ(log.picked.size(), 2);
    EXPECT_EQ(log.picked.at(0), group->data.at(2)->emojiName);
    EXPECT_EQ(log.picked.at(1), group->emojiData.at(0)->emojiName);

    QTest::mouseClick(facePage()->deleteButton(), Qt::LeftButton);
    QTest::mouseClick(keyboard->emojiMenuBottomBar()->sendButton(), Qt::LeftButton);
    EXPECT_EQ(log.deletes, 1);
    EXPECT_EQ(log.sends, 1);

    // The same page is hidden and shown again, so the flag has to reach a page that already exists
    // as well as a new one.
    keyboard->configEmojiDeleteBtnShow(false);
    EXPECT_FALSE(facePage()->deleteButton()->isVisible());
    keyboard->configEmojiDeleteBtnShow(true);
    EXPECT_TRUE(facePage()->deleteButton()->isVisible());
}

TEST_F(EmojiKeyboardTest, FacePageSectionsEndAtTheFirstEmptyRowAndTapsBeyondTheDataReportNothing) {
    const auto full = faceGroup();
    // Copies the group, so clearing a row here leaves the full group and the other copy as they
    // were; the emoji themselves stay shared.
    auto noEmoji = std::make_shared<WQEmojiGroup>(*full);
    noEmoji->emojiData.clear();
    auto noRecent = std::make_shared<WQEmojiGroup>(*full);
    noRecent->recentData.clear();

    open({noEmoji});
    UICollectionView* grid = facePage()->collectionView();
    ASSERT_EQ(grid->numberOfSections(), 2);
    auto* second = qobject_cast<WQEmojiFaceHeadView*>(grid->supplementaryViewForElementKind(
        UICollectionElementKindSectionHeader, IndexPath::forItem(0, 1)));
    // The second section is brought on screen before its header is checked, since a header out of
    // view need not exist as a view.
    grid->scrollRectToVisible(grid->frameForItemAtIndexPath(IndexPath::forItem(0, 1)), false);
    processEvents();
    second = qobject_cast<WQEmojiFaceHeadView*>(grid->supplementaryViewForElementKind(
        UICollectionElementKindSectionHeader, IndexPath::forItem(0, 1)));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->titleS(), QStringLiteral("全部表情"));

    // Called directly because there is no cell to click: the page has sections 0 and 1, so section
    // 2 does not exist, and item 500 lies past the end of the faces.
    facePage()->tapItem(IndexPath::forItem(0, 2));
    facePage()->tapItem(IndexPath::forItem(500, 1));
    EXPECT_TRUE(log.picked.isEmpty());

    keyboard->setEmojiGroupData({noRecent});
    processEvents();
    // The recent row comes first, so when it is empty the count stops at 0 even though the faces
    // and the system emoji behind it are filled.
    EXPECT_EQ(facePage()->collectionView()->numberOfSections(), 0);
}

TEST_F(EmojiKeyboardTest, BarReportsOnlyRealChangesOfSelection) {
    // Declared before the bar so that it is destroyed after it, as the bar keeps a pointer to it.
    BarLog barLog;
    WQEmojiMenuBottomBar bar;
    bar.resize(375, 37);
    bar.setDelegate(&barLog);
    bar.show();
    const WQEmojiGroupList groups{faceGroup(), stickerGroup(3, 4, QStringLiteral("a")),
                                  stickerGroup(4, 4, QStringLiteral("b"))};
    bar.setEmojiGroupData(groups);
    // The first data selects item 0 by itself, and that counts as a change and is reported once.
    EXPECT_EQ(barLog.selected, QList<int>{0});

    WQEmojiGroupList sameGroups = groups; // another list holding the same groups
    bar.setEmojiGroupData(sameGroups);
    bar.setCurIndexPath(IndexPath::forItem(0, 0));
    EXPECT_EQ(barLog.selected, QList<int>{0});

    // With three groups the valid indexes are 0 to 2. The first call moves the mark to 2 silently;
    // -1 and 3 are out of range and leave it there.
    bar.scrollToIndex(2);
    bar.scrollToIndex(-1);
    bar.scrollToIndex(3);
    EXPECT_EQ(bar.curIndexPath(), IndexPath::forItem(2, 0));
    EXPECT_EQ(barLog.selected, QList<int>{0});

    // The mark stood at 2 after the scroll, so 1 is a real change and adds one report.
    bar.setCurIndexPath(IndexPath::forItem(1, 0));
    EXPECT_EQ(barLog.selected, (QList<int>{0, 1}));

    // Emptying the bar removes its icons but keeps the last path, item 1, and reports nothing. The
    // send key works without groups.
    bar.setEmojiGroupData({});
    EXPECT_EQ(bar.collectionView()->numberOfItemsInSection(0), 0);
    EXPECT_EQ(bar.curIndexPath(), IndexPath::forItem(1, 0));
    EXPECT_EQ(barLog.selected, (QList<int>{0, 1}));
    QTest::mouseClick(bar.sendButton(), Qt::LeftButton);
    EXPECT_EQ(barLog.sends, 1);
}

TEST_F(EmojiKeyboardTest, PickingAStickerGroupInTheBarJumpsToItsPageAtItsTop) {
    open({faceGroup(), stickerGroup(3, 40, QStringLiteral("fun")),
          stickerGroup(6, 40, QStringLiteral("titled"))});
    keyboard->emojiMenuBottomBar()->setCurIndexPath(IndexPath::forItem(1, 0));
    processEvents();
    // The bar holds its groups as items of one section, while the pages hold them as sections. Bar
    // item 1 is therefore page section 1, one screen width of 375 to the right.
    EXPECT_DOUBLE_EQ(keyboard->collectionView()->contentOffset().x(), 375);
    auto* page = qobject_cast<WQEmojiScrollImageCell*>(
        keyboard->collectionView()->cellForItemAtIndexPath(IndexPath::forItem(0, 1)));
    ASSERT_NE(page, nullptr);
    // Scrolled down, then picked again in the bar: back at its top.
    page->collectionView()->setContentOffset({0, 200});
    // The detour over item 0 is needed: item 1 is already current, and setting it again would be
    // no change, so no jump would follow.
    keyboard->emojiMenuBottomBar()->setCurIndexPath(IndexPath::forItem(0, 0));
    keyboard->emojiMenuBottomBar()->setCurIndexPath(IndexPath::forItem(1, 0));
    processEvents();
    EXPECT_DOUBLE_EQ(page->collectionView()->contentOffset().y(), 0);
    EXPECT_EQ(page->dataSource().size(), 40);
    // Back at -1 after the jump, so no page is left waiting to be put at its top.
    EXPECT_EQ(keyboard->shouldScrollToTopIndex(), -1);

    page->tapItem(3);
    EXPECT_EQ(log.picked, QStringList{QStringLiteral("fun-3")});

    // A swipe's end marks the bar without a report.
    QPointF target(750, 0);
    // The delegate is called by hand with the offset a swipe would come to rest at: 750 / 375
    // gives page 2.
    keyboard->collectionView()->delegate()->scrollViewWillEndDragging(keyboard->collectionView(), {},
                                                                      &target);
    EXPECT_EQ(keyboard->emojiMenuBottomBar()->curIndexPath(), IndexPath::forItem(2, 0));
}

TEST_F(EmojiKeyboardTest, KeyboardKeepsTheGroupsItShowsAfterTheSenderDropsThem) {
    // A weak pointer watches the group without keeping it alive, so it tells whether the keyboard
    // holds an owning reference once the list in the block below is gone.
    std::weak_ptr<const WQEmojiGroup> shown;
    {
        WQEmojiGroupList handedOver{faceGroup()};
        shown = handedOver.first();
        open(handedOver);
    }
    EXPECT_FALSE(shown.expired());
    // The reload makes the page take its group again from what the keyboard itself stores, as the
    // caller's list no longer exists.
    keyboard->collectionView()->reloadData();
    processEvents();
    EXPECT_EQ(facePage()->emojiGroup(), shown.lock());
}

TEST_F(EmojiKeyboardTest, StickerCellsTakeTapsOnlyWithTheirPicture) {
    WQEmojiImageItemCell cell;
    auto add = std::make_shared<WQEmoji>();
    add->type = 5;
    cell.configEmoji(add);
    EXPECT_TRUE(cell.takesTouches());
    EXPECT_FALSE(cell.imageView()->image().isNull());

    auto missing = std::make_shared<WQEmoji>();
    missing->type = 3;
    missing->setEmojiPath(QStringLiteral("/nonexistent/sticker.gif"));
    missing->emojiURL = QStringLiteral("http://127.0.0.1:1/none.gif");
    // The same cell is used on purpose: the picture and the touch state left by the first sticker
    // must not survive into the second. The check follows at once, with neither the path nor the
    // address able to have given a picture.
    cell.prepareForReuse();
    cell.configEmoji(missing);
    EXPECT_FALSE(cell.takesTouches());
}

TEST_F(EmojiKeyboardTest, ScreenshotsOnBothPhonesAndAccessibility) {
    for (const DeviceProfile& profile : {DeviceProfile::iPhoneX(), DeviceProfile::iPhone8()}) {
        DeviceProfile::setCurrent(profile);
        // Cleared for each phone, so that a missing picture is blamed on the profile that asked
        // for it.
        ImageAssets::resetMissingNames();
        // Frees the keyboard of the previous round, null in the first one, before open() replaces
        // the pointer. The last one is left to TearDown.
        delete keyboard;
        open({faceGroup()});
        // The message after the check is evaluated on failure alone, so first() is not called on
        // an empty list.
        EXPECT_TRUE(UIAccessibilityAudit::problems(keyboard).isEmpty())
            << UIAccessibilityAudit::problems(keyboard).first().describe().toStdString();
        // The faces are in the tree as they show, row by row from the top, wherever the grid
        // was scrolled to and after a reload.
        UICollectionView* grid = facePage()->collectionView();
        // Bottom, a little way down, then the top. Ending at 0 also means the screenshot shows the
        // page unscrolled.
        for (const double offset : {grid->maximumContentOffset().y(), 90.0, 0.0}) {
            grid->setContentOffset({0, offset});
            grid->reloadData();
            processEvents();
            EXPECT_EQ(UIAccessibilityAudit::listOrderReport(keyboard).toStdString(), "") << offset;
        }
        saveScreenshot(keyboard, QStringLiteral("emoji_keyboard_%1").arg(profile.name));
        EXPECT_TRUE(ImageAssets::missingNames().isEmpty())
            << ImageAssets::missingNames().join(u',').toStdString();
    }
}

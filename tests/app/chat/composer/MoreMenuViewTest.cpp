/*
 * Checks the composer's panel of extra functions: how items spread over its slots and pages, which
 * slots answer a tap, and what a screen reader meets. The paging test feeds a bare panel numbered
 * items, while the interaction tests build a ChatMorePanel, which takes its items from the shared
 * WQEmojiDataManager. Mouse clicks, direct iconButtonDown() calls and accessible press actions are
 * all judged by the item types the recording delegate collects. ChatMorePanel shows the panel and
 * runs the event loop first, because visibleCells() and collectPressable() skip whatever is not
 * visible.
 */
#include "DeviceProfile.h"
#include "RVButton.h"
#include "ScreenChecks.h"
#include "TestSupport.h"
#include "UIAccessibilityAudit.h"
#include "UICollectionView.h"
#include "WQEmojiDataManager.h"
#include "WQMoreMenuCell.h"
#include "WQMoreMenuView.h"
#include "WQMoreMenuViewDelegate.h"
#include "WQpagecontrol.h"

#include <QAccessible>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using testing_support::processEvents;

namespace {

class RecordingMoreDelegate : public WQMoreMenuViewDelegate {
public:
    QList<quint64> tapped;
    void didClickMoreMenuFunctionItem(const WQMoreMenuItem& item) override { tapped << item.type; }
};

// The panel a one-to-one chat shows, with what its taps report.
struct ChatMorePanel {
    ChatMorePanel() {
        // The manager is shared by the whole program, so its list is configured for this chat
        // before moreMenuDataSource() is read below.
        WQEmojiDataManager::sharedEmojiManager().configMoreMenuViewDataSource(1, false);
        panel.setDelegate(&delegate);
        panel.setDataSource(WQEmojiDataManager::sharedEmojiManager().moreMenuDataSource());
        panel.show();
        processEvents();
    }
    // Declared before the panel, so it is destroyed after it and the panel's delegate pointer
    // stays valid for the panel's whole life.
    RecordingMoreDelegate delegate;
    WQMoreMenuView panel;
};

// The type equals the position in the list, so a test can tell from an item's type which one
// landed in a slot.
QList<WQMoreMenuItem> items(int count) {
    QList<WQMoreMenuItem> list;
    for (int i = 0; i < count; ++i) {
        list << WQMoreMenuItem::createByType(quint64(i), QStringLiteral("项%1").arg(i),
                                             QStringLiteral("icon_chatting_more_image_normal"),
                                             QStringLiteral("icon_chatting_more_image_high"));
    }
    return list;
}

// The cells come in findChildren() order, which says nothing about their place on screen; a caller
// that needs positions has to sort them.
QList<WQMoreMenuCell*> visibleCells(WQMoreMenuView& panel) {
    QList<WQMoreMenuCell*> cells;
    for (auto* cell : panel.collectionView()->findChildren<WQMoreMenuCell*>()) {
        if (cell->isVisible()) {
            cells << cell;
        }
    }
    return cells;
}

// Every pressable element under `node` a screen reader meets, by name.
void collectPressable(QAccessibleInterface* node, QStringList& names) {
    // Returning here drops the whole subtree, so children of an invisible element are not
    // collected either.
    if (!node || node->state().invisible) {
        return;
    }
    if (node->actionInterface() &&
        node->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction())) {
        names << node->text(QAccessible::Name);
    }
    for (int i = 0; i < node->childCount(); ++i) {
        collectPressable(node->child(i), names);
    }
}

} // namespace

TEST(MoreMenuViewTest, SlotsFillColumnsWhileItemsFillRows) {
    // Slots run down a column of two and then on to the next column, while items run along rows of
    // four. Slot 1, below slot 0, therefore takes item 4, and slot 2 takes item 1. The second page
    // repeats this shifted by eight: slot 9 takes item 12.
    const quint64 expected[] = {0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13};
    for (quint64 slot = 0; slot < std::size(expected); ++slot) {
        EXPECT_EQ(WQMoreMenuView::p_transformIndex(slot), expected[slot]) << slot;
    }
}

TEST(MoreMenuViewTest, PagesHoldEightSlotsAndTheLastIsPaddedWithEmptyOnes) {
    WQMoreMenuView panel;
    panel.setDataSource(items(9));
    EXPECT_EQ(panel.pageControl()->numberOfPages(), 2);
    EXPECT_EQ(panel.itemAtSlot(1, 0)->type, 8u) << "the ninth item opens the second page at the top left";
    // Nine items leave one for the second page, so its other seven slots must be empty.
    for (int row = 1; row < 8; ++row) {
        EXPECT_FALSE(panel.itemAtSlot(1, row).has_value());
    }
    panel.setDataSource({});
    EXPECT_EQ(panel.pageControl()->numberOfPages(), 0);
    EXPECT_FALSE(panel.itemAtSlot(0, 0).has_value());
}

TEST(MoreMenuViewTest, TheChatsFourFunctionsFillTheTopRowAndOnlyTheyAnswerTaps) {
    for (const DeviceProfile& profile : {DeviceProfile::iPhoneX(), DeviceProfile::iPhone8()}) {
        DeviceProfile::setCurrent(profile);
        ChatMorePanel chat;
        WQMoreMenuView& panel = chat.panel;
        RecordingMoreDelegate& delegate = chat.delegate;
        EXPECT_EQ(panel.height(), WQMoreMenuView::kHeight);
        EXPECT_EQ(panel.pageControl()->numberOfPages(), 1);

        QList<WQMoreMenuCell*> cells = visibleCells(panel);
        ASSERT_EQ(cells.size(), 8);
        // Sorting by y and then x gives reading order: indexes 0 to 3 are the top row from left to
        // right, 4 to 7 the bottom row.
        std::sort(cells.begin(), cells.end(),
                  [](auto* a, auto* b) { return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x()); });
        QStringList topRow;
        for (int i = 0; i < 4; ++i) {
            topRow << cells[i]->titleLabel()->text();
            QTest::mouseClick(cells[i]->iconButton(), Qt::LeftButton);
        }
        EXPECT_EQ(topRow, QStringList({"图片", "拍摄", "文件", "位置"}));
        // The types do not follow the display order: the second function, 拍摄, has type 2 and the
        // third, 文件, has type 1.
        EXPECT_EQ(delegate.tapped, QList<quint64>({0, 2, 1, 3}));
        for (int i = 4; i < 8; ++i) {
            EXPECT_FALSE(cells[i]->item().has_value());
            EXPECT_TRUE(cells[i]->iconButton()->isHidden());
            // The hidden button cannot be clicked like the ones above, so its handler is called
            // directly.
            cells[i]->iconButtonDown();
        }
        EXPECT_EQ(delegate.tapped.size(), 4) << "empty slots do nothing";

        // Cell 0 holds an item and has already reported a tap, so an unchanged count here comes
        // from the missing delegate alone.
        panel.setDelegate(nullptr);
        cells[0]->iconButtonDown();
        EXPECT_EQ(delegate.tapped.size(), 4) << "no delegate, nothing happens";
        EXPECT_EQ(UIAccessibilityAudit::problems(&panel).size(), 0)
            << UIAccessibilityAudit::report(&panel).toStdString();
        testing_support::saveScreenshot(&panel, profile.screenHeight == 812
                                                    ? QStringLiteral("composer-more-panel-iPhoneX")
                                                    : QStringLiteral("composer-more-panel-iPhone8"));
    }
    // The current profile outlives this test, so it is put back for the tests that run later.
    DeviceProfile::setCurrent(DeviceProfile::iPhoneX());
}

TEST(MoreMenuViewTest, EmptySlotsAreNoStopsForAScreenReader) {
    ChatMorePanel chat;
    WQMoreMenuView& panel = chat.panel;
    RecordingMoreDelegate& delegate = chat.delegate;

    QStringList pressable;
    collectPressable(QAccessible::queryAccessibleInterface(&panel), pressable);
    EXPECT_FALSE(pressable.contains(QStringLiteral("空位"))) << pressable.join(',').toStdString();
    EXPECT_FALSE(pressable.contains(QString())) << pressable.join(',').toStdString();
    for (const QString name : {"图片", "拍摄", "文件", "位置"}) {
        EXPECT_EQ(pressable.count(name), 1) << name.toStdString() << ": the slot, not its icon again";
        EXPECT_EQ(testing_support::elementsSaying(&panel, name).size(), 1) << name.toStdString();
    }

    for (auto* cell : visibleCells(panel)) {
        // Empty slots carry no item, so the optional is tested before its title is read.
        if (cell->item() && cell->item()->title == QStringLiteral("文件")) {
            QAccessibleInterface* node = QAccessible::queryAccessibleInterface(cell);
            ASSERT_TRUE(node && node->actionInterface());
            node->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        }
    }
    EXPECT_EQ(delegate.tapped, QList<quint64>({1})) << "pressing a slot does what its tap does";
}

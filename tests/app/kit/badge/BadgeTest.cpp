/*
 * Pins down the text, size and position of the small badges drawn over icons, first on a bare
 * badge and then through the tab item functions. Positions are worked out from a reference
 * rectangle, which is the parent, a rectangle set by hand or the tab item's icon. Tab item badges
 * live inside the item's button, so they must track the icon's moves and cope with the button
 * being deleted.
 */
#include "TestSupport.h"
#include "UIBarItemYLBadge.h"
#include "UITabBarItem.h"
#include "YLBadge.h"

#include <QHBoxLayout>
#include <QLabel>

#include <gtest/gtest.h>

TEST(Badge, NumbersPastMaxDigitBecomeNinetyNinePlus) {
    struct Row {
        QString text;
        QString shown;
    };
    // The limit itself, 99, stays as it is. Text that is not wholly a number is left alone however
    // long, while leading spaces and a minus sign do not stop "  -100" from being shortened. One
    // badge serves all rows, so each text must also fully replace the one before.
    const Row rows[] = {{"123", "99+"}, {"99", "99"}, {"1234abc", "1234abc"}, {"  -100", "99+"}, {"", ""}};
    YLBadge badge;
    for (const auto& row : rows) {
        badge.setText(row.text);
        EXPECT_EQ(badge.text(), row.shown) << qPrintable(row.text);
    }
}

TEST(Badge, SizeGrowsWithTheTextAndNeverShrinks) {
    QWidget icon;
    icon.resize(30, 30);
    auto* badge = new YLBadge(&icon);
    badge->setAnimateWhenChanged(false);
    badge->layoutIfNeeded();
    badge->setText("5");
    EXPECT_EQ(badge->size(), QSize(14, 14));
    EXPECT_DOUBLE_EQ(badge->cornerRadius(), 7); // a circle
    // Alignment 0: left edge at the icon's right edge - 8, top at -3, whatever the size.
    EXPECT_EQ(badge->pos(), QPoint(22, -3));
    // Shown as "99+", which needs more than the 14-point circle. The exact width depends on the
    // font, so it is remembered and compared instead of being written as a number.
    badge->setText("123");
    const int wide = badge->width();
    EXPECT_GT(wide, 14);
    badge->setText("5");
    EXPECT_EQ(badge->width(), wide);
    EXPECT_EQ(badge->pos(), QPoint(22, -3));
}

TEST(Badge, AlignmentsCentreOnPointsOfTheReference) {
    QWidget host;
    host.resize(100, 60);
    auto* badge = new YLBadge(QRect(0, 0, 10, 10), &host);
    badge->setAnimateWhenChanged(false);
    badge->layoutIfNeeded();
    badge->setRelativeRect(QRectF(20, 10, 40, 20));
    struct Row {
        qint64 alignment;
        QPoint origin;
    };
    // The reference spans x 20 to 60 and y 10 to 30, and the badge is 10 by 10, so each origin is
    // the chosen point minus 5. Alignment 2 is the middle of the top edge: (40 - 5, 10 - 5) = (35,
    // 5). Alignment 0 places the corner instead of the centre: (60 - 8, 10 - 3) = (52, 7).
    const Row rows[] = {{1, {15, 5}},  {2, {35, 5}},  {3, {55, 5}},  {4, {15, 15}}, {5, {55, 15}},
                        {6, {15, 25}}, {7, {35, 25}}, {8, {55, 25}}, {0, {52, 7}}};
    for (const auto& row : rows) {
        badge->setAlignment(row.alignment);
        EXPECT_EQ(badge->pos(), row.origin) << row.alignment;
    }
    badge->setAlignment(3);
    // The offset is added to the aligned origin: (55 + 2, 5 - 1) = (57, 4).
    badge->setOffset({2, -1});
    EXPECT_EQ(badge->pos(), QPoint(57, 4));
}

TEST(Badge, TabItemBadgeSitsOffTheIconInTheItemButton) {
    UITabBarItem item;
    QWidget button;
    button.resize(94, 49);
    auto* icon = new QWidget(&button);
    icon->setGeometry(35, 5, 24, 24);
    item.setViews(&button, icon);
    yl_showBadgeText(&item, "3");
    YLBadge* badge = yl_badge(&item);
    EXPECT_EQ(badge->parentWidget(), &button);
    EXPECT_TRUE(badge->isVisibleTo(&button));
    EXPECT_EQ(badge->pos(), QPoint(35 + 24 - 8, 5 - 3));
    yl_clearBadge(&item);
    EXPECT_FALSE(badge->isVisibleTo(&button));
    yl_showBadge(&item);
    EXPECT_TRUE(badge->isVisibleTo(&button));
    // Showing a badge without text gives a plain dot; the "3" from before the clear must not
    // return.
    EXPECT_EQ(badge->text(), "");
}

TEST(Badge, TabItemBadgeFollowsAnIconLaidOutAfterIt) {
    // Shown before the bar's first layout, while the icon still has its unplaced geometry.
    UITabBarItem item;
    QWidget button;
    button.resize(94, 49);
    auto* icon = new QLabel(&button);
    item.setViews(&button, icon);
    yl_showBadgeText(&item, "1");
    YLBadge* badge = yl_badge(&item);
    button.show();
    // The position is checked with no event processing in between, so the badge has to react to
    // the icon's move and resize as they happen.
    icon->setGeometry(35, 5, 25, 25);
    EXPECT_EQ(badge->pos(), QPoint(35 + 25 - 8, 5 - 3));
    EXPECT_TRUE(button.rect().contains(badge->geometry()));
    // A hidden badge keeps following and shows at the icon's latest place.
    yl_clearBadge(&item);
    icon->move(10, 8);
    yl_showBadge(&item);
    EXPECT_EQ(badge->pos(), QPoint(10 + 25 - 8, 8 - 3));
}

TEST(Badge, TabItemMakesANewBadgeWhenItsButtonIsTakenDown) {
    UITabBarItem item;
    auto* button = new QWidget;
    item.setViews(button, new QLabel(button));
    yl_showBadgeText(&item, "2");
    // Deleting the button also deletes its children, the old badge among them. The item outlives
    // both, so it must not go on using the badge it made earlier.
    delete button; // the tab bar rebuilt its buttons
    auto* next = new QWidget;
    item.setViews(next, new QLabel(next));
    yl_showBadgeText(&item, "3");
    EXPECT_EQ(yl_badge(&item)->parentWidget(), next);
    EXPECT_EQ(yl_badge(&item)->text(), "3");
    delete next;
}

TEST(BadgeScreens, DotNumberAndNinetyNinePlus) {
    QWidget row;
    row.setStyleSheet("background: white");
    row.resize(240, 60);
    const QString texts[] = {"", "8", "120"};
    for (int i = 0; i < 3; ++i) {
        auto* icon = new QLabel(&row);
        icon->setGeometry(40 + 70 * i, 18, 30, 30);
        icon->setStyleSheet("background: #DDDDDD; border-radius: 6px");
        // The badge is a sibling of the icon, not its child, so the reference below is the icon's
        // geometry in the row's coordinates.
        auto* badge = new YLBadge(QRect(0, 0, 8, 8), &row);
        badge->setAnimateWhenChanged(false);
        badge->setBackgroundColor(QColor("#EB4D3C"));
        badge->setRelativeRect(QRectF(icon->geometry()));
        badge->layoutIfNeeded();
        badge->setText(texts[i]);
    }
    row.show();
    // The indexes below count on the badges being found in the order they were made, matching
    // texts.
    const auto badges = row.findChildren<YLBadge*>();
    ASSERT_EQ(badges.size(), 3);
    EXPECT_EQ(badges[0]->size(), QSize(8, 8)); // a dot keeps its own size
    EXPECT_EQ(badges[1]->size(), QSize(14, 14));
    EXPECT_EQ(badges[2]->text(), "99+");
    testing_support::saveScreenshot(&row, "badges_dot_number_99plus");
}

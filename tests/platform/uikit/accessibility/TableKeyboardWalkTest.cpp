// A plain table walked by Tab and Shift+Tab, its sections' headers pinned over the rows that
// scroll under them, and what a screen reader hears of its rows' state as their views are reused.
#include "../core/KitTestHelpers.h"
#include "../lists/ListTestSupport.h"
#include "ScreenChecks.h"
#include "UIAccessibility.h"
#include "UIAccessibilityAudit.h"
#include "UIKeyboardNavigation.h"
#include "UINavigationController.h"
#include "UIViewController.h"
#include "UIWindow.h"

#include <QAccessible>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

using namespace list_tests;

namespace {

QString walkedTo() {
    return UIAccessibilityAudit::label(
        UIKeyboardNavigation::accessibleOf(UIKeyboardNavigation::shared().current()));
}

void stroke(QWidget* window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* receiver = QApplication::focusWidget() ? QApplication::focusWidget() : window;
    QTest::keyClick(receiver, Qt::Key(key), modifiers);
    testing_support::processEvents();
}

// Groups of friends: each section's header is a button that names the group, and each row reads
// ticked as its data is, as a picker's rows do.
class Groups : public NumberedRows {
public:
    std::set<IndexPath> ticked;
    UITableViewCell* cellForRowAtIndexPath(UITableView* table, const IndexPath& path) override {
        UITableViewCell* cell = NumberedRows::cellForRowAtIndexPath(table, path);
        UIAccessibility::setSelected(cell, ticked.count(path) > 0);
        return cell;
    }
    QWidget* viewForHeaderInSection(UITableView*, int section) override {
        auto* header = new QPushButton(QStringLiteral("组%1").arg(section));
        header->setStyleSheet(QStringLiteral("background: white"));
        return header;
    }
};

class GroupsScreen : public UIViewController {
public:
    UITableView* table = nullptr;
    Groups groups;

protected:
    void viewDidLoad() override {
        groups.rows = {15, 15};
        groups.headerHeight = 30;
        table = new UITableView(UITableViewStyle::Plain, view());
        table->registerClass<NumberedCell>("Numbered");
        table->setDataSource(&groups);
        table->setDelegate(&groups);
        table->setGeometry(0, 0, 375, 300);
    }
};

class TableKeyboardWalkTest : public ::testing::Test {
protected:
    VirtualTimeScope time;
    UIWindow window;
    GroupsScreen* screen = nullptr;

    void SetUp() override {
        UIAccessibility::install();
        screen = new GroupsScreen;
        window.setRootViewController(new UINavigationController(screen));
        window.makeKeyAndVisible();
        settle();
    }
    // Whether the focused element shows whole where a person looks: its corners and its middle
    // are its own, not a pinned header's laid over it, nor outside the list.
    bool focusShowsWhole() {
        const UIKeyboardNavigation::Target now = UIKeyboardNavigation::shared().current();
        QAccessibleInterface* element = UIKeyboardNavigation::accessibleOf(now);
        if (!element) {
            return false;
        }
        const QRect inner = element->rect().adjusted(2, 2, -2, -2);
        for (const QPoint at :
             {inner.topLeft(), inner.topRight(), inner.bottomLeft(), inner.bottomRight(), inner.center()}) {
            QWidget* hit = window.childAt(window.mapFromGlobal(at));
            if (!hit || !(hit == now.widget || now.widget->isAncestorOf(hit))) {
                return false;
            }
        }
        return true;
    }
};

// From the end of the list, Shift+Tab climbs every row of the second group, then its header,
// then every row of the first and its header, each shown whole below the header pinned over the
// rows; Tab comes back down the same way.
TEST_F(TableKeyboardWalkTest, ShiftTabClimbsEveryRowAndHeaderInTheTablesOrderShowingEachWhole) {
    QStringList expected;
    for (int section = 1; section >= 0; --section) {
        for (int row = 14; row >= 0; --row) {
            expected << QStringLiteral("ListItem '%1-%2'").arg(section).arg(row);
        }
        expected << QStringLiteral("Button '组%1'").arg(section);
    }
    UITableView* table = screen->table;
    table->setContentOffset({0, table->maximumContentOffset().y()});
    testing_support::processEvents();
    UIKeyboardNavigation::shared().focus({table->cellForRowAtIndexPath(IndexPath::forRow(14, 1)), -1});
    QStringList walked{walkedTo()};
    for (qsizetype i = 1; i < expected.size(); ++i) {
        stroke(&window, Qt::Key_Backtab);
        walked << walkedTo();
        EXPECT_TRUE(focusShowsWhole()) << walkedTo().toStdString() << " does not show whole";
    }
    EXPECT_EQ(walked, expected);

    QStringList down{walkedTo()};
    for (qsizetype i = 1; i < expected.size(); ++i) {
        stroke(&window, Qt::Key_Tab);
        down << walkedTo();
        EXPECT_TRUE(focusShowsWhole()) << walkedTo().toStdString() << " does not show whole";
    }
    EXPECT_EQ(down, QStringList(expected.rbegin(), expected.rend()));
}

// Groups folded to their headers after the last open one end the table's order: Shift+Tab that
// comes into the table at its end (wrapping from its first stop) lands on the last header, then
// climbs through the other to the open group's last row, not straight onto that row.
TEST_F(TableKeyboardWalkTest, ShiftTabIntoATableStartsAtTheHeadersOfFoldedGroupsAfterItsLastRow) {
    screen->groups.rows = {15, 0, 0};
    UITableView* table = screen->table;
    table->reloadData();
    settle();
    UIKeyboardNavigation::shared().focus({table->headerViewForSection(0), -1});
    ASSERT_EQ(walkedTo(), "Button '组0'");
    QStringList walked;
    for (int i = 0; i < 3; ++i) {
        stroke(&window, Qt::Key_Backtab);
        walked << walkedTo();
        EXPECT_TRUE(focusShowsWhole()) << walkedTo().toStdString() << " does not show whole";
    }
    EXPECT_EQ(walked, (QStringList{"Button '组2'", "Button '组1'", "ListItem '0-14'"}));
}

// A ticked row's view that scrolls away and comes back showing an unticked row says nothing:
// the row it shows now changed nothing. A tick of a row that shows is heard, once.
TEST_F(TableKeyboardWalkTest, ARowsTickIsHeardWhenItChangesNotWhenItsViewShowsAnotherRow) {
    UITableView* table = screen->table;
    screen->groups.ticked = {IndexPath::forRow(0, 0), IndexPath::forRow(1, 0)};
    table->reloadData();
    testing_support::processEvents();
    testing_support::AccessibleEvents told;
    for (double y = 0; y <= table->maximumContentOffset().y(); y += 20) {
        table->setContentOffset({0, y});
    }
    table->setContentOffset({0, 0});
    testing_support::processEvents();
    EXPECT_EQ(told.count(QAccessible::Selection, table), 0) << "rows nobody ticked were heard ticked or not";
    EXPECT_EQ(told.count(QAccessible::StateChanged, table), 0);

    screen->groups.ticked.insert(IndexPath::forRow(2, 0));
    table->reloadData();
    EXPECT_EQ(told.count(QAccessible::Selection, table), 1);
    EXPECT_EQ(told.countFor(QAccessible::Selection, table->cellForRowAtIndexPath(IndexPath::forRow(2, 0))),
              1);
}

} // namespace

// The kit used with the keyboard alone: Tab order, arrows in lists and tab bars, Return and
// Space, Escape, the menu key, the focus ring, modal alerts, and the order of rows in the tree.
#include "../core/KitTestHelpers.h"
#include "../core/RecordingController.h"
#include "../lists/ListTestSupport.h"
#include "PaintedAccessible.h"
#include "RefreshFooter.h"
#include "ScreenChecks.h"
#include "SoftKeyboard.h"
#include "UIAccessibility.h"
#include "UIAccessibilityAudit.h"
#include "UIAlertAction.h"
#include "UIAlertController.h"
#include "UIBarButtonItem.h"
#include "UIFocusRing.h"
#include "UIKeyboardNavigation.h"
#include "UILinkTextView.h"
#include "UILongPressGestureRecognizer.h"
#include "UINavigationController.h"
#include "UINavigationItem.h"
#include "UITabBar.h"
#include "UITabBarController.h"
#include "UITabBarItem.h"
#include "UIView.h"
#include "UIWindow.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace list_tests;

namespace {

QString focusedLabel() {
    return UIAccessibilityAudit::label(
        UIKeyboardNavigation::accessibleOf(UIKeyboardNavigation::shared().current()));
}

void key(QWidget* window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* receiver = QApplication::focusWidget() ? QApplication::focusWidget() : window;
    QTest::keyClick(receiver, Qt::Key(key), modifiers);
    testing_support::processEvents();
}

// Two links painted in one line of text, as the agreement line draws them.
class PaintedLinks : public QWidget, public PaintedAccessibleSource {
public:
    explicit PaintedLinks(QWidget* parent) : QWidget(parent) {
        installPaintedAccessibleFactory();
        resize(300, 30);
    }
    QStringList pressed;
    QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
    QString accessibleText() const override { return QStringLiteral("同意《用户协议》和《隐私政策》"); }
    int accessibleItemCount() const override { return 2; }
    Item accessibleItem(int index) const override {
        Item item;
        item.name = index == 0 ? QStringLiteral("《用户协议》") : QStringLiteral("《隐私政策》");
        item.role = QAccessible::Link;
        item.rect = QRect(40 + index * 120, 5, 100, 20);
        return item;
    }
    void accessiblePressItem(int index) override { pressed << accessibleItem(index).name; }
};

// A screen whose controls were made in another order than they show.
class FormScreen : public UIViewController {
public:
    QPushButton* submit = nullptr;
    QPushButton* help = nullptr;
    QLineEdit* name = nullptr;
    PaintedLinks* links = nullptr;
    UITableView* table = nullptr;
    NumberedRows rows;
    int submits = 0;

protected:
    void viewDidLoad() override {
        QWidget* root = view();
        submit = new QPushButton(QStringLiteral("提交"), root);
        submit->setGeometry(20, 600, 335, 44);
        QObject::connect(submit, &QPushButton::clicked, [this] { ++submits; });
        help = new QPushButton(QStringLiteral("帮助"), root);
        help->setGeometry(255, 20, 100, 30);
        name = new QLineEdit(root);
        name->setPlaceholderText(QStringLiteral("姓名"));
        name->setGeometry(20, 20, 200, 30);
        links = new PaintedLinks(root);
        links->move(20, 60);
        rows.rows = {3};
        table = new UITableView(UITableViewStyle::Plain, root);
        table->registerClass<NumberedCell>("Numbered");
        table->setDataSource(&rows);
        table->setDelegate(&rows);
        table->setGeometry(0, 100, 375, 200);
    }
};

class KeyboardNavigationTest : public ::testing::Test {
protected:
    VirtualTimeScope time;
    UIWindow window;
    UINavigationController* navigation = nullptr;
    FormScreen* form = nullptr;

    void SetUp() override {
        UIAccessibility::install();
        form = new FormScreen;
        navigation = new UINavigationController(form);
        window.setRootViewController(navigation);
        window.makeKeyAndVisible();
        settle();
        if (QWidget* focused = QApplication::focusWidget()) {
            focused->clearFocus();
        }
    }
};

TEST_F(KeyboardNavigationTest, TabVisitsEveryControlOnceInReadingOrderAndShiftTabGoesBack) {
    const QStringList expected{"EditableText '姓名'", "Button '帮助'",  "Link '《用户协议》'",
                               "Link '《隐私政策》'", "ListItem '0-0'", "ListItem '0-1'",
                               "ListItem '0-2'",      "Button '提交'"};
    EXPECT_EQ(UIAccessibilityAudit::tabWalk(&window), expected);
    EXPECT_EQ(UIAccessibilityAudit::keyboardReport(&window), QString());

    // From the first, Shift+Tab wraps to the last and walks back.
    form->name->setFocus();
    QStringList backwards = UIAccessibilityAudit::tabWalk(&window, 50, true);
    const QStringList reversed(expected.rbegin(), expected.rend());
    EXPECT_EQ(backwards, reversed);
}

// Tab starts a list at its first row when it comes into it (Shift+Tab from below at its last),
// while wrapping from the screen's last control to its first leaves a scrolled list alone.
TEST_F(KeyboardNavigationTest, EnteringAListStartsAtItsEndAndWrappingScrollsNothing) {
    form->rows.rows = {40};
    form->table->reloadData();
    const double bottom = form->table->maximumContentOffset().y();
    form->table->setContentOffset({0, bottom});
    testing_support::processEvents();

    UIKeyboardNavigation::shared().focus({form->submit, -1});
    key(&window, Qt::Key_Tab);
    EXPECT_EQ(focusedLabel(), "EditableText '姓名'");
    EXPECT_EQ(form->table->contentOffset().y(), bottom) << "the wrap scrolled the list";
    key(&window, Qt::Key_Backtab);
    EXPECT_EQ(focusedLabel(), "Button '提交'");
    EXPECT_EQ(form->table->contentOffset().y(), bottom) << "the wrap back scrolled the list";

    form->table->setContentOffset({0, 400});
    UIKeyboardNavigation::shared().focus({form->links, 1});
    key(&window, Qt::Key_Tab);
    EXPECT_EQ(focusedLabel(), "ListItem '0-0'");
    EXPECT_EQ(form->table->contentOffset().y(), form->table->minimumContentOffset().y());

    form->table->setContentOffset({0, 400});
    UIKeyboardNavigation::shared().focus({form->submit, -1});
    key(&window, Qt::Key_Backtab);
    EXPECT_EQ(focusedLabel(), "ListItem '0-39'");
    EXPECT_EQ(form->table->contentOffset().y(), bottom);
}

// Tab past a list's last row moves the list on in search of more rows; where it finds only a
// blank end (a tall footer), the list goes back to where it was, so that its rows still show and
// Tab can enter it again.
TEST_F(KeyboardNavigationTest, TabPastAListsLastRowLeavesItsRowsInViewWhenOnlyABlankEndFollows) {
    auto* blankEnd = new QWidget;
    blankEnd->resize(375, 600);
    form->table->setTableFooterView(blankEnd);
    form->table->reloadData();
    settle();
    UIKeyboardNavigation::shared().focus({form->links, 1});
    for (int i = 0; i < 3; ++i) {
        key(&window, Qt::Key_Tab);
    }
    ASSERT_EQ(focusedLabel(), "ListItem '0-2'");
    const double before = form->table->contentOffset().y();
    key(&window, Qt::Key_Tab);
    EXPECT_EQ(focusedLabel(), "Button '提交'");
    EXPECT_EQ(form->table->contentOffset().y(), before) << "the list was left on its blank end";
    key(&window, Qt::Key_Backtab);
    EXPECT_EQ(focusedLabel(), "ListItem '0-2'");
}

// A list whose rows are one stop (a chat's messages) is entered by Tab at one row, the last that
// shows whole, scrolling nothing, and left by the next Tab; the arrows move along its rows, and
// Tab comes back into it at the row they left the focus at. Every row counts as reached.
TEST_F(KeyboardNavigationTest, AListWhoseRowsAreOneStopIsEnteredAtOneRowAndWalkedByArrows) {
    form->rows.rows = {40};
    UIKeyboardNavigation::setRowsAreOneStop(form->table);
    form->table->reloadData();
    form->table->setContentOffset({0, 400});
    settle();

    UIKeyboardNavigation::shared().focus({form->links, 1});
    key(&window, Qt::Key_Tab);
    EXPECT_EQ(focusedLabel(), "ListItem '0-12'") << "not the last row that shows whole";
    EXPECT_EQ(form->table->contentOffset().y(), 400) << "entering the list scrolled it";
    key(&window, Qt::Key_Tab);
    EXPECT_EQ(focusedLabel(), "Button '提交'");
    EXPECT_EQ(form->table->contentOffset().y(), 400) << "leaving the list scrolled it";
    key(&window, Qt::Key_Backtab);
    EXPECT_EQ(focusedLabel(), "ListItem '0-12'");

    key(&window, Qt::Key_Up);
    key(&window, Qt::Key_Up);
    EXPECT_EQ(focusedLabel(), "ListItem '0-10'");
    key(&window, Qt::Key_Backtab);
    EXPECT_EQ(focusedLabel(), "Link '《隐私政策》'");
    key(&window, Qt::Key_Tab);
    EXPECT_EQ(focusedLabel(), "ListItem '0-10'") << "Tab came back at another row";
    EXPECT_EQ(UIAccessibilityAudit::keyboardReport(&window), QString());
}

TEST_F(KeyboardNavigationTest, ReturnEnterAndSpaceDoWhatATapDoes) {
    UIKeyboardNavigation::shared().focus({form->submit, -1});
    key(&window, Qt::Key_Return);
    key(&window, Qt::Key_Enter);
    key(&window, Qt::Key_Space);
    EXPECT_EQ(form->submits, 3);

    UIKeyboardNavigation::shared().focus({form->links, 1});
    EXPECT_EQ(focusedLabel(), "Link '《隐私政策》'");
    key(&window, Qt::Key_Return);
    EXPECT_EQ(form->links->pressed, QStringList{"《隐私政策》"});

    UIKeyboardNavigation::shared().focus({form->table->cellForRowAtIndexPath({0, 1}), -1});
    key(&window, Qt::Key_Space);
    EXPECT_EQ(form->rows.events, QStringList{"select 0-1"});

    // In a field the keys type.
    UIKeyboardNavigation::shared().focus({form->name, -1});
    key(&window, Qt::Key_Space);
    EXPECT_EQ(form->name->text(), QStringLiteral(" "));
    EXPECT_EQ(form->submits, 3);
}

// Up on the first row, with nothing left to scroll, asks the list for what lies above it (a
// chat's older messages), as a pull down would.
TEST_F(KeyboardNavigationTest, ArrowsMoveThroughAListAndScrollItToRowsNotYetMade) {
    class AskRecorder : public UIScrollViewDelegate {
    public:
        int asked = 0;
        void scrollViewDidAskPastTop(UIScrollView*) override { ++asked; }
    } recorder;
    form->rows.rows = {40};
    form->table->reloadData();
    form->table->addScrollObserver(&recorder);
    settle();
    UIKeyboardNavigation::shared().focus({form->table->cellForRowAtIndexPath({0, 0}), -1});
    key(&window, Qt::Key_Down);
    EXPECT_EQ(focusedLabel(), "ListItem '0-1'");
    key(&window, Qt::Key_Up);
    EXPECT_EQ(recorder.asked, 0) << "Up to the first row asked for more";
    key(&window, Qt::Key_Up);
    EXPECT_EQ(focusedLabel(), "ListItem '0-0'") << "the first row is the end";
    EXPECT_EQ(recorder.asked, 1);
    form->table->removeScrollObserver(&recorder);
    for (int i = 0; i < 12; ++i) {
        key(&window, Qt::Key_Down);
    }
    EXPECT_EQ(focusedLabel(), "ListItem '0-12'");
    const QRectF row = form->table->rectForRowAtIndexPath({0, 12});
    EXPECT_LE(row.bottom(), form->table->contentOffset().y() + form->table->height() + 0.5)
        << "the focused row is scrolled into view";
}

// Tab moves a list to its rows as following the focus, which the list's callbacks tell from a
// person's scrolling (a list loads its next page for the one, not the other); Down on the last
// row, with nothing left to scroll, pulls the list's load-more footer as a finger would.
TEST_F(KeyboardNavigationTest, TabScrollsAListFollowingTheFocusAndDownPastItsEndPullsItsFooter) {
    class FollowingRecorder : public UIScrollViewDelegate {
    public:
        QList<bool> following;
        void scrollViewDidScroll(UIScrollView* scroll) override { following << scroll->isFollowingFocus(); }
    } recorder;
    form->rows.rows = {40};
    form->table->reloadData();
    int loads = 0;
    form->table->setRefreshFooter(new RefreshFooter([&loads] { ++loads; }));
    form->table->addScrollObserver(&recorder);
    settle();
    UIKeyboardNavigation::shared().focus({form->links, 1});
    for (int i = 0; i < 40; ++i) {
        key(&window, Qt::Key_Tab);
    }
    EXPECT_EQ(focusedLabel(), "ListItem '0-39'");
    ASSERT_FALSE(recorder.following.isEmpty());
    EXPECT_FALSE(recorder.following.contains(false)) << "Tab moved the list as a person would";
    EXPECT_EQ(loads, 0);

    // Down on the last row first shows what lies below it, following the focus too, and pulls
    // the footer only once there is nothing more to show.
    form->table->setContentInset(UIEdgeInsets{0, 0, 20, 0});
    key(&window, Qt::Key_Down);
    settle();
    EXPECT_EQ(loads, 0) << "Down that scrolled the list on loaded more";
    EXPECT_FALSE(recorder.following.contains(false)) << "Down moved the list as a person would";
    key(&window, Qt::Key_Down);
    settle();
    EXPECT_EQ(loads, 1) << "Down past the last row pulls the footer";
    form->table->removeScrollObserver(&recorder);
}

TEST_F(KeyboardNavigationTest, TheTreeListsRowsInTheirScreenOrderWhateverOrderTheyWereMadeIn) {
    form->rows.rows = {40};
    form->table->reloadData();
    form->table->setContentOffset({0, form->table->maximumContentOffset().y()});
    form->table->setContentOffset({0, 200});
    form->table->setContentOffset({0, 0});
    testing_support::processEvents();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(form->table);
    ASSERT_EQ(list->role(), QAccessible::List);
    QStringList shown;
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface* row = list->child(i);
        if (row && !row->state().invisible) {
            shown << row->text(QAccessible::Name);
            EXPECT_EQ(row->parent()->object(), form->table) << "a row's parent is its list";
            EXPECT_EQ(list->indexOfChild(row), i);
        }
    }
    ASSERT_GE(shown.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(shown[i], QStringLiteral("0-%1").arg(i));
    }
    // A view named by its labels (an emoji page) reads the list inside it in the same order.
    EXPECT_TRUE(
        UIAccessibility::labelsText(form->table).startsWith(shown.mid(0, 4).join(QStringLiteral(", "))))
        << UIAccessibility::labelsText(form->table).toStdString();
    EXPECT_EQ(UIAccessibilityAudit::keyboardReport(&window), QString());
}

// A list's own views (its header view, its section headers) hang under the list with its rows,
// in screen order after every reload and scroll, and each names the list as its parent, so a
// screen reader that walks up from one finds it where the list lists it.
TEST_F(KeyboardNavigationTest, AListsOwnViewsAreItsChildrenInScreenOrderAfterEveryReload) {
    form->rows.rows = {6, 6, 6};
    form->rows.headerTitles = {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")};
    form->rows.headerHeight = 28;
    auto* header = new QWidget;
    header->resize(375, 40);
    form->table->setTableHeaderView(header);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(form->table);
    for (const double offset : {0.0, 300.0, 120.0, 0.0}) {
        form->table->setContentOffset({0, offset});
        form->table->reloadData();
        testing_support::processEvents();
        SCOPED_TRACE(offset);
        EXPECT_EQ(UIAccessibilityAudit::listOrderReport(&window), QString());
        int ownViews = 0;
        for (int i = 0; i < list->childCount(); ++i) {
            QAccessibleInterface* entry = list->child(i);
            if (!entry || entry->state().invisible) {
                continue;
            }
            ownViews += entry->role() != QAccessible::ListItem;
            ASSERT_NE(entry->parent(), nullptr);
            EXPECT_EQ(entry->parent()->object(), form->table)
                << UIAccessibilityAudit::label(entry).toStdString();
            EXPECT_EQ(list->indexOfChild(entry), i);
        }
        EXPECT_GE(ownViews, 1) << "a section header shows";
    }
}

// An alert laid over the window as a view of its own takes the screen under it out of the tree
// until it goes.
TEST_F(KeyboardNavigationTest, AnAlertViewOverTheWindowTakesTheScreenUnderItOutOfTheTree) {
    auto* overlay = new QWidget(&window);
    overlay->setGeometry(window.rect());
    auto* panel = new QWidget(overlay);
    panel->setGeometry(40, 300, 295, 160);
    UIAccessibility::setRole(panel, QAccessible::Dialog);
    panel->setAccessibleName(QStringLiteral("转发"));
    auto* send = new QPushButton(QStringLiteral("发送"), panel);
    send->setGeometry(20, 100, 255, 44);
    overlay->show();
    overlay->raise();
    testing_support::processEvents();
    const auto nameField = [&] {
        return UIAccessibilityAudit::find(&window, QAccessible::EditableText, QStringLiteral("姓名"));
    };
    EXPECT_EQ(nameField(), nullptr) << "the screen under the alert is in the tree";
    EXPECT_NE(UIAccessibilityAudit::find(&window, QAccessible::Button, QStringLiteral("发送")), nullptr);
    EXPECT_EQ(UIAccessibilityAudit::tabWalk(&window), QStringList{"Button '发送'"});

    overlay->hide();
    testing_support::processEvents();
    EXPECT_NE(nameField(), nullptr) << "the screen came back with the alert gone";
    delete overlay;
}

TEST_F(KeyboardNavigationTest, AnAlertKeepsTheFocusAndEscapeIsItsCancel) {
    QStringList chosen;
    auto* alert = UIAlertController::alertControllerWithTitle(
        QStringLiteral("删除"), QStringLiteral("确定删除吗?"), UIAlertControllerStyle::Alert);
    alert->addAction(UIAlertAction::actionWithTitle(QStringLiteral("取消"), UIAlertActionStyle::Cancel,
                                                    [&](UIAlertAction*) { chosen << "取消"; }));
    alert->addAction(UIAlertAction::actionWithTitle(QStringLiteral("删除"), UIAlertActionStyle::Destructive,
                                                    [&](UIAlertAction*) { chosen << "删除"; }));
    form->presentViewController(alert, false);
    settle();

    EXPECT_EQ(focusedLabel(), "Button '取消'") << "the first button takes the focus";
    EXPECT_EQ(UIAccessibilityAudit::tabWalk(&window), (QStringList{"Button '删除'", "Button '取消'"}));
    EXPECT_EQ(UIAccessibilityAudit::find(&window, QAccessible::EditableText, QStringLiteral("姓名")), nullptr)
        << "the screen under the alert leaves the tree";
    key(&window, Qt::Key_Escape);
    settle();
    EXPECT_EQ(chosen, QStringList{"取消"});
    EXPECT_EQ(form->presentedViewController(), nullptr);
    EXPECT_NE(UIAccessibilityAudit::find(&window, QAccessible::EditableText, QStringLiteral("姓名")),
              nullptr);

    // Without a cancel action Escape leaves the choice open; Return takes the focused one.
    auto* choice = UIAlertController::alertControllerWithTitle(
        QStringLiteral("提示"), QStringLiteral("已发送"), UIAlertControllerStyle::Alert);
    choice->addAction(UIAlertAction::actionWithTitle(QStringLiteral("知道了"), UIAlertActionStyle::Default,
                                                     [&](UIAlertAction*) { chosen << "知道了"; }));
    form->presentViewController(choice, false);
    settle();
    key(&window, Qt::Key_Escape);
    settle();
    EXPECT_EQ(form->presentedViewController(), choice);
    key(&window, Qt::Key_Tab);
    key(&window, Qt::Key_Return);
    settle();
    EXPECT_EQ(chosen, (QStringList{"取消", "知道了"}));
    EXPECT_EQ(form->presentedViewController(), nullptr);
}

// An alert's first button takes the focus when it shows, from a field being edited too, or from
// one whose editing the tap that opened the alert ended; answering it gives the focus back to the
// field, whose keyboard comes up again.
TEST_F(KeyboardNavigationTest, AnAlertTakesTheFocusOnItsFirstButtonAndGivesItBackToTheField) {
    QApplication::setActiveWindow(&window);
    SoftKeyboard::shared(); // follows the focus from now on
    for (const bool endedByTheTap : {false, true}) {
        form->name->setFocus(Qt::MouseFocusReason);
        settle();
        ASSERT_TRUE(SoftKeyboard::shared().isVisible());
        auto* alert = UIAlertController::alertControllerWithTitle(
            QStringLiteral("提示"), QStringLiteral("名称不能为空"), UIAlertControllerStyle::Alert);
        alert->addAction(UIAlertAction::actionWithTitle(QStringLiteral("确定"), UIAlertActionStyle::Cancel));
        if (endedByTheTap) {
            form->name->clearFocus();
        }
        form->presentViewController(alert, true);
        settle();
        EXPECT_EQ(focusedLabel(), "Button '确定'") << "ended by the tap " << endedByTheTap;
        key(&window, Qt::Key_Return);
        settle();
        ASSERT_EQ(form->presentedViewController(), nullptr);
        EXPECT_EQ(QApplication::focusWidget(), form->name) << "ended by the tap " << endedByTheTap;
        EXPECT_TRUE(SoftKeyboard::shared().isVisible());
    }
    form->name->clearFocus();
    settle();
}

// The desktop's keyboard types for the phone's: its keys are no stops, which would take the
// focus from the field and go down with it. Shift+Tab from the first field wraps to the form's
// last control.
TEST_F(KeyboardNavigationTest, ThePhoneKeyboardsKeysAreNoStops) {
    QApplication::setActiveWindow(&window);
    SoftKeyboard::shared(); // follows the focus from now on
    form->name->setFocus(Qt::MouseFocusReason);
    settle();
    ASSERT_TRUE(SoftKeyboard::shared().isVisible());
    key(&window, Qt::Key_Backtab);
    EXPECT_EQ(focusedLabel(), "Button '提交'");
    settle();
}

TEST_F(KeyboardNavigationTest, EscapeGoesBackAndTabReachesTheBackButton) {
    QStringList log;
    auto* second = new RecordingController(QStringLiteral("B"), &log);
    navigation->pushViewController(second, false);
    settle();
    EXPECT_EQ(UIAccessibilityAudit::tabWalk(&window), QStringList{"Button '返回'"});
    key(&window, Qt::Key_Escape);
    settle();
    EXPECT_EQ(navigation->topViewController(), form);
    key(&window, Qt::Key_Escape);
    settle();
    EXPECT_EQ(navigation->topViewController(), form) << "nothing to go back to";
}

// Tab from a control into a text's painted links is heard once, by the link: Qt's word that the
// text's widget took the focus is not passed on before it.
TEST_F(KeyboardNavigationTest, EnteringAPaintedElementIsHeardOnceByTheElement) {
    form->help->setFocus();
    testing_support::AccessibleEvents told;
    key(&window, Qt::Key_Tab);
    EXPECT_EQ(focusedLabel(), QStringLiteral("Link '《用户协议》'"));
    EXPECT_EQ(told.focused(), QStringList{QStringLiteral("Link '《用户协议》'")});
}

// A bar that hides by itself (a viewer's buttons) is shown by a Tab, Shift+Tab too, and its
// buttons are stops again; the hidden bar of a page laid out beside the one on screen, clipped
// out of sight, stays hidden.
TEST_F(KeyboardNavigationTest, ATabShowsAHiddenBarOfThePageOnScreenAndNotOfOneBesideIt) {
    QWidget* root = form->view();
    const auto makeBar = [](QWidget* holder, const QRect& frame, const QString& title) {
        auto* bar = new QWidget(holder);
        bar->setGeometry(frame);
        (new QPushButton(title, bar))->setGeometry(10, 0, 80, 40);
        bar->hide();
        return bar;
    };
    QWidget* bar = makeBar(root, QRect(0, 650, 375, 40), QStringLiteral("保存"));
    auto* strip = new QWidget(root); // shows only what lies inside it
    strip->setGeometry(0, 700, 375, 40);
    auto* beside = new QWidget(strip);
    beside->setGeometry(375, 0, 375, 40);
    QWidget* besideBar = makeBar(beside, beside->rect(), QStringLiteral("更多"));
    strip->show();
    beside->show();
    int shows = 0;
    int besideShows = 0;
    UIKeyboardNavigation::setShownByTab(bar, [&] {
        ++shows;
        bar->show();
    });
    UIKeyboardNavigation::setShownByTab(besideBar, [&] {
        ++besideShows;
        besideBar->show();
    });
    settle();
    form->submit->setFocus();
    key(&window, Qt::Key_Tab);
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(focusedLabel(), QStringLiteral("Button '保存'"));
    EXPECT_EQ(besideShows, 0);
    EXPECT_FALSE(besideBar->isVisible());

    bar->hide();
    form->name->setFocus();
    key(&window, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(shows, 2);
    EXPECT_EQ(focusedLabel(), QStringLiteral("Button '保存'")) << "Shift+Tab from the first stop wraps to it";
    UIKeyboardNavigation::setShownByTab(bar, {});
    UIKeyboardNavigation::setShownByTab(besideBar, {});
}

// A page pushed from a control takes the focus from the screen it covers, on its first stop,
// and gives it back to that control when Escape pops it; a dimmed screen presented over the
// window leaves nothing under it with the focus, and its dismissal gives the focus back too.
TEST_F(KeyboardNavigationTest, PushedAndPresentedScreensTakeTheFocusAndGiveItBackWhereItWas) {
    UIKeyboardNavigation::shared().focus({form->help, -1});
    QStringList log;
    auto* page = new RecordingController(QStringLiteral("B"), &log);
    navigation->pushViewController(page, true);
    settle();
    EXPECT_EQ(focusedLabel(), QStringLiteral("Button '返回'")) << "the page's first stop takes the focus";
    ASSERT_NE(UIKeyboardNavigation::shared().focusRing(), nullptr);
    // The page's title comes later (a web page that has loaded): the bar shows it, and the focus
    // stays on its back button.
    QWidget* back = QApplication::focusWidget();
    page->setTitle(QStringLiteral("协议"));
    settle();
    EXPECT_EQ(QApplication::focusWidget(), back) << focusedLabel().toStdString();
    // So does a back button of the page's own.
    auto* ownBack = new QPushButton(QStringLiteral("返回"));
    page->navigationItem()->setLeftBarButtonItem(UIBarButtonItem::withCustomView(ownBack));
    UIKeyboardNavigation::shared().focus({ownBack, -1});
    page->setTitle(QStringLiteral("用户协议"));
    settle();
    EXPECT_EQ(QApplication::focusWidget(), ownBack) << focusedLabel().toStdString();
    key(&window, Qt::Key_Escape);
    settle();
    ASSERT_EQ(navigation->topViewController(), form);
    EXPECT_EQ(QApplication::focusWidget(), form->help) << focusedLabel().toStdString();

    auto* sheet = new UIViewController;
    sheet->setModalPresentationStyle(UIModalPresentationStyle::Custom);
    sheet->setPresentationDimming(0.4);
    auto* close = new QPushButton(QStringLiteral("关闭"));
    close->setParent(sheet->view());
    close->setGeometry(20, 400, 335, 44);
    navigation->presentViewController(sheet, true);
    settle();
    EXPECT_EQ(QApplication::focusWidget(), close) << focusedLabel().toStdString();
    // Nothing behind may take it while the sheet shows.
    form->submit->setFocus(Qt::OtherFocusReason);
    testing_support::processEvents();
    EXPECT_NE(QApplication::focusWidget(), form->submit);
    key(&window, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), close);
    sheet->dismissViewController(true);
    settle();
    EXPECT_EQ(QApplication::focusWidget(), form->help) << focusedLabel().toStdString();
}

TEST_F(KeyboardNavigationTest, TheMenuKeyAndShiftF10OpenTheLongPressMenu) {
    auto* bubble = new QWidget(form->view());
    bubble->setGeometry(20, 400, 200, 60);
    bubble->setAccessibleName(QStringLiteral("你好"));
    int taps = 0;
    QList<UIGestureRecognizer::State> states;
    UIAccessibility::setRole(bubble, QAccessible::Button, [&] { ++taps; });
    QPointF at;
    addGestureRecognizer(bubble, new UILongPressGestureRecognizer([&](UIGestureRecognizer* g) {
                             states << g->state();
                             at = g->locationInView();
                         }));
    bubble->show();

    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(bubble);
    EXPECT_TRUE(
        element->actionInterface()->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
    UIKeyboardNavigation::shared().focus({bubble, -1});
    key(&window, Qt::Key_Menu);
    EXPECT_EQ(states, (QList<UIGestureRecognizer::State>{UIGestureRecognizer::State::Began,
                                                         UIGestureRecognizer::State::Ended}));
    EXPECT_EQ(at, QPointF(bubble->rect().center())) << "as a press in the middle of the bubble";
    key(&window, Qt::Key_F10, Qt::ShiftModifier);
    element->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    EXPECT_EQ(states.size(), 6);
    EXPECT_EQ(taps, 0) << "the menu is not a tap";
}

TEST_F(KeyboardNavigationTest, TheFocusRingSurroundsTheFocusInItsColourUntilThePointerIsUsed) {
    UIKeyboardNavigation::shared().setFocusRingColor(QColor(0xE6, 0x21, 0x29));
    click(&window, QPoint(300, 500));
    testing_support::processEvents();
    EXPECT_EQ(UIKeyboardNavigation::shared().focusRing(), nullptr) << "no ring while the pointer is used";
    key(&window, Qt::Key_Tab);
    key(&window, Qt::Key_Tab);
    QWidget* ring = UIKeyboardNavigation::shared().focusRing();
    ASSERT_NE(ring, nullptr);
    const QRect help(form->help->mapTo(&window, QPoint(0, 0)), form->help->size());
    EXPECT_TRUE(ring->geometry().contains(help)) << "around 帮助";
    const QImage picture = window.grab().toImage();
    EXPECT_EQ(picture.pixelColor(help.center().x(), help.top() - 1), QColor(Qt::white)) << "the inner halo";
    EXPECT_EQ(picture.pixelColor(help.center().x(), help.top() - 2), QColor(0xE6, 0x21, 0x29));
    testing_support::saveScreenshot(&window, QStringLiteral("keyboard-focus-ring"));

    click(&window, QPoint(300, 500));
    testing_support::processEvents();
    EXPECT_EQ(UIKeyboardNavigation::shared().focusRing(), nullptr);
}

// The ring keeps off what a view laid partly over the focused control shows (a count over a
// button's edge), drawn inside the control on that side only.
TEST_F(KeyboardNavigationTest, TheRingKeepsOffATextLaidPartlyOverTheFocusedControl) {
    auto* count = new QLabel(QStringLiteral("5"), form->view());
    count->setGeometry(form->help->geometry().right() - 8, form->help->y() + 4, 22, 22);
    count->show();
    testing_support::processEvents();
    UIKeyboardNavigation::shared().focus({form->help, -1});
    auto* ring = qobject_cast<UIFocusRing*>(UIKeyboardNavigation::shared().focusRing());
    ASSERT_NE(ring, nullptr);
    ASSERT_EQ(ring->parts().size(), 1);
    const QRect drawn(ring->mapTo(&window, ring->parts().first().topLeft()), ring->parts().first().size());
    const QRect help(form->help->mapTo(&window, QPoint(0, 0)), form->help->size());
    EXPECT_FALSE(drawn.intersects(QRect(count->mapTo(&window, QPoint(0, 0)), count->size())))
        << "the ring covers the count";
    EXPECT_LT(drawn.left(), help.left());
    EXPECT_LT(drawn.top(), help.top());
    EXPECT_GT(drawn.bottom(), help.bottom()) << "the ring moved in on more than the count's side";
    EXPECT_GT(drawn.right(), help.center().x());
    testing_support::saveScreenshot(&window, QStringLiteral("keyboard-focus-ring-beside-a-count"));
}

// A link wrapped over two lines gets a ring round each of its lines, not one box over both at
// the text's full width.
TEST_F(KeyboardNavigationTest, TheRingOfAWrappedLinkGoesRoundEachOfItsLines) {
    auto* text = new UILinkTextView(form->view());
    text->setFrameShape(QFrame::NoFrame);
    text->setHtml(QStringLiteral("请阅读并同意<a href=\"agreement\">《澜序通网平台用户服务协议》</a>"));
    text->setGeometry(20, 400, 200, 80);
    text->show();
    testing_support::processEvents();
    ASSERT_EQ(text->accessibleItemCount(), 1);
    ASSERT_EQ(text->accessibleItemLines(0).size(), 2) << "the link does not wrap in this width";

    for (const UIKeyboardNavigation::Target& target : UIKeyboardNavigation::focusOrder(&window)) {
        if (target.widget == text) {
            UIKeyboardNavigation::shared().focus(target);
        }
    }
    ASSERT_EQ(focusedLabel(), "Link '《澜序通网平台用户服务协议》'");
    QWidget* shown = UIKeyboardNavigation::shared().focusRing();
    auto* ring = qobject_cast<UIFocusRing*>(shown);
    ASSERT_NE(ring, nullptr);
    const QList<QRect> parts = ring->parts();
    ASSERT_EQ(parts.size(), 2);
    EXPECT_LT(parts[0].center().y(), parts[1].top()) << "one ring a line";
    EXPECT_GT(parts[0].left(), parts[1].left()) << "the first line's ring starts where the link does";
    EXPECT_LT(parts[1].width(), ring->width()) << "the second line's ring ends where the link does";
    // Every pixel drawn in the link's colour lies inside one of the rings.
    const QImage drawn = text->viewport()->grab().toImage();
    const QColor linkColour = text->palette().color(QPalette::Link);
    int linkPixels = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            if (drawn.pixelColor(x, y) != linkColour) {
                continue;
            }
            ++linkPixels;
            const QPoint inRing = ring->mapFrom(&window, text->viewport()->mapTo(&window, QPoint(x, y)));
            const bool covered = std::any_of(parts.begin(), parts.end(),
                                             [&](const QRect& part) { return part.contains(inRing); });
            ASSERT_TRUE(covered) << "the link's pixel at " << x << "," << y << " lies outside its rings";
        }
    }
    EXPECT_GT(linkPixels, 50);
    // Under the first line's ring, left of the link, the text shows: no ring colour there.
    const QImage picture = window.grab().toImage();
    const QPoint beforeLink = ring->mapTo(&window, QPoint(parts[1].left() + 4, parts[0].center().y()));
    EXPECT_NE(picture.pixelColor(beforeLink), UIKeyboardNavigation::shared().focusRingColor());
    testing_support::saveScreenshot(&window, QStringLiteral("keyboard-focus-ring-wrapped-link"));
}

TEST_F(KeyboardNavigationTest, AnActionSheetKeepsTheFocusAndArrowsMoveAlongATabBar) {
    QStringList log;
    auto* tabs = new UITabBarController;
    QList<UIViewController*> screens;
    for (const QString& title : {QStringLiteral("首页"), QStringLiteral("消息"), QStringLiteral("我的")}) {
        auto* screen = new RecordingController(title, &log);
        screen->tabBarItem()->setTitle(title);
        screens << screen;
    }
    tabs->setViewControllers(screens);
    window.setRootViewController(tabs);
    settle();
    UIKeyboardNavigation::shared().focus({tabs->tabBar()->buttonAt(0), -1});
    key(&window, Qt::Key_Right);
    EXPECT_EQ(focusedLabel(), "PageTab '消息'");
    key(&window, Qt::Key_Return);
    settle();
    EXPECT_EQ(tabs->selectedIndex(), 1);
    key(&window, Qt::Key_Left);
    key(&window, Qt::Key_Left);
    EXPECT_EQ(focusedLabel(), "PageTab '首页'");

    auto* sheet = UIAlertController::alertControllerWithTitle({}, {}, UIAlertControllerStyle::ActionSheet);
    sheet->addAction(UIAlertAction::actionWithTitle(QStringLiteral("拍照"), UIAlertActionStyle::Default, {}));
    sheet->addAction(UIAlertAction::actionWithTitle(QStringLiteral("取消"), UIAlertActionStyle::Cancel, {}));
    tabs->presentViewController(sheet, false);
    settle();
    EXPECT_EQ(focusedLabel(), "Button '拍照'") << "the sheet takes the focus from the tab";
    EXPECT_EQ(UIAccessibilityAudit::tabWalk(&window), (QStringList{"Button '取消'", "Button '拍照'"}));
    key(&window, Qt::Key_Escape);
    settle();
    EXPECT_EQ(tabs->presentedViewController(), nullptr);
}

} // namespace

// The ring rounds the whole view whose hidden editor has the keys, and it shows on any ground:
// a white halo runs on both sides of its colour.
TEST_F(KeyboardNavigationTest, TheRingRoundsAViewTypedThroughAHiddenEditorAndHasAHalo) {
    auto* boxes = new QWidget(&window);
    boxes->setGeometry(40, 300, 240, 48);
    UIView::setBackgroundColor(boxes, QColor(0xFF, 0x17, 0x4B));
    auto* editor = new QLineEdit(boxes);
    editor->setGeometry(0, 0, 1, 1);
    boxes->setFocusProxy(editor);
    boxes->show();
    testing_support::processEvents();
    UIKeyboardNavigation::shared().focus({editor, -1});
    testing_support::processEvents();
    auto* ring = qobject_cast<UIFocusRing*>(UIKeyboardNavigation::shared().focusRing());
    ASSERT_NE(ring, nullptr);
    const QRect around(ring->mapTo(&window, QPoint(0, 0)), ring->size());
    EXPECT_TRUE(around.contains(boxes->geometry())) << "the ring is the size of the editor";
    const QImage picture = window.grab().toImage();
    const int y = boxes->geometry().center().y();
    QList<QColor> across;
    for (int x = boxes->x() - 5; x < boxes->x() + 2; ++x) {
        across << picture.pixelColor(x, y);
    }
    EXPECT_TRUE(across.contains(QColor(Qt::white))) << "no halo";
    EXPECT_TRUE(across.contains(UIKeyboardNavigation::shared().focusRingColor())) << "no ring";
    testing_support::saveScreenshot(&window, QStringLiteral("keyboard-focus-ring-hidden-editor"));
}

// A question laid over the dimmed window by a screen (the forwarding confirmation) takes the
// focus on its first control as it shows; Escape is its own and never goes back a page; once
// it hides, the focus is back where it was, and a page its answer opens gives it back there.
TEST_F(KeyboardNavigationTest, AQuestionOverTheWindowTakesTheFocusAndEscapeClosesOnlyIt) {
    QStringList log;
    auto* page = new RecordingController(QStringLiteral("B"), &log);
    page->setTitle(QStringLiteral("转发"));
    navigation->pushViewController(page, false);
    settle();
    auto* confirm = new QPushButton(QStringLiteral("确定"), page->view());
    confirm->setGeometry(20, 300, 335, 44);
    confirm->show();
    key(&window, Qt::Key_Tab);
    UIKeyboardNavigation::shared().focus({confirm, -1});
    auto* overlay = new QWidget(&window);
    overlay->hide();
    overlay->setGeometry(window.rect());
    auto* panel = new QWidget(overlay);
    panel->setGeometry(40, 300, 295, 160);
    UIAccessibility::setRole(panel, QAccessible::Dialog);
    panel->setAccessibleName(QStringLiteral("发送到 张三"));
    auto* cancel = new QPushButton(QStringLiteral("取消"), panel);
    cancel->setGeometry(0, 100, 147, 44);
    auto* send = new QPushButton(QStringLiteral("发送"), panel);
    send->setGeometry(148, 100, 147, 44);
    overlay->show();
    overlay->raise();
    settle();
    EXPECT_EQ(focusedLabel(), "Button '取消'") << "the question took no focus";

    key(&window, Qt::Key_Escape);
    settle();
    EXPECT_EQ(navigation->topViewController(), page) << "Escape went back under the question";
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(focusedLabel(), "Button '取消'");

    UIKeyboardNavigation::setEscape(panel, [overlay] { overlay->hide(); });
    key(&window, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_EQ(navigation->topViewController(), page);
    EXPECT_EQ(QApplication::focusWidget(), confirm) << focusedLabel().toStdString();

    auto* chat = new RecordingController(QStringLiteral("C"), &log);
    chat->setTitle(QStringLiteral("张三"));
    QObject::connect(send, &QPushButton::clicked, [&] {
        overlay->hide();
        navigation->pushViewController(chat, true);
    });
    overlay->show();
    settle();
    EXPECT_EQ(focusedLabel(), "Button '取消'");
    key(&window, Qt::Key_Tab);
    ASSERT_EQ(focusedLabel(), "Button '发送'");
    key(&window, Qt::Key_Return);
    settle();
    ASSERT_EQ(navigation->topViewController(), chat);
    EXPECT_EQ(focusedLabel(), "Button '返回'") << "the page its answer opened took no focus";
    key(&window, Qt::Key_Escape);
    settle();
    EXPECT_EQ(QApplication::focusWidget(), confirm) << focusedLabel().toStdString();
    delete overlay;
}

// A pushed page's back button, where the focus lands as it comes, says which page it is.
TEST_F(KeyboardNavigationTest, APushedPagesBackButtonReadsThePagesTitle) {
    QStringList log;
    auto* page = new RecordingController(QStringLiteral("B"), &log);
    page->setTitle(QStringLiteral("设置"));
    UIKeyboardNavigation::shared().focus({form->help, -1});
    navigation->pushViewController(page, true);
    settle();
    ASSERT_EQ(focusedLabel(), "Button '返回'");
    QAccessibleInterface* back = UIKeyboardNavigation::accessibleOf(UIKeyboardNavigation::shared().current());
    EXPECT_EQ(back->text(QAccessible::Description), QStringLiteral("设置"));
    page->setTitle(QStringLiteral("收支明细"));
    settle();
    EXPECT_EQ(back->text(QAccessible::Description), QStringLiteral("收支明细"));
    // A description of the button's own stays.
    auto* own = new QPushButton(QStringLiteral("返回"));
    own->setAccessibleDescription(QStringLiteral("张三，3条未读"));
    page->navigationItem()->setLeftBarButtonItem(UIBarButtonItem::withCustomView(own));
    settle();
    EXPECT_EQ(own->accessibleDescription(), QStringLiteral("张三，3条未读"));
}

// A dimmed screen around an alert's card (the privacy consent) is met as a dialog: it takes
// the focus on its first button, past the text to be read and its links, also when it came
// while nothing had the focus; once answered, the person at the keyboard goes on from the
// first stop of what it covered. A new root (the sign-in page after signing out) takes the
// focus from the root it replaces.
TEST_F(KeyboardNavigationTest, AScreenAroundAnAlertsCardAndANewRootTakeTheFocus) {
    // At the keyboard, with nothing focused (signed in by a field's Return).
    UIKeyboardNavigation::shared().focus({form->name, -1});
    form->name->clearFocus();
    settle();
    auto* consent = new UIViewController;
    consent->setModalPresentationStyle(UIModalPresentationStyle::Custom);
    auto* card = new QWidget(consent->view());
    card->setGeometry(37, 200, 300, 300);
    UIAccessibility::setRole(card, QAccessible::AlertMessage);
    card->setAccessibleName(QStringLiteral("感谢下载"));
    auto* text = new UILinkTextView(card);
    text->setHtml(QStringLiteral("请阅读<a href=\"p\">《隐私政策》</a>"));
    text->setGeometry(20, 20, 260, 100);
    auto* refuse = new QPushButton(QStringLiteral("不同意"), card);
    refuse->setGeometry(20, 200, 120, 40);
    auto* agree = new QPushButton(QStringLiteral("同意"), card);
    agree->setGeometry(160, 200, 120, 40);
    QObject::connect(agree, &QPushButton::clicked, [consent] { consent->dismissViewController(false); });
    form->presentViewController(consent, true);
    settle();
    EXPECT_EQ(focusedLabel(), "Button '不同意'") << "the consent took no focus";
    key(&window, Qt::Key_Tab);
    ASSERT_EQ(focusedLabel(), "Button '同意'");
    key(&window, Qt::Key_Return);
    settle();
    ASSERT_EQ(form->presentedViewController(), nullptr);
    EXPECT_NE(QApplication::focusWidget(), nullptr) << "nothing has the focus once the consent went";
    EXPECT_EQ(focusedLabel(), UIAccessibilityAudit::tabWalk(&window).value(0));

    auto* signIn = new FormScreen;
    window.setRootViewController(new UINavigationController(signIn));
    settle();
    ASSERT_NE(QApplication::focusWidget(), nullptr) << "the new root took no focus";
    EXPECT_TRUE(signIn->view()->isAncestorOf(QApplication::focusWidget())) << focusedLabel().toStdString();
    navigation = nullptr;
    form = nullptr;
}

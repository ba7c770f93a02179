/*
 * Drives the kit's controls as a screen reader does: each test builds a small window, asks Qt for
 * the accessible interfaces of its widgets and checks their roles, names, descriptions, states and
 * children. Actions go through perform(), which speaks to the interface and not to the widget, so
 * counters and logs show whether an accessible press ends in the same handler as a tap. Where the
 * audit's report is compared with an empty string, the page must have no problems. Tests that
 * build on plain widgets or a bare table call UIAccessibility::install() before their first query.
 */
#include "../core/KitTestHelpers.h"
#include "../core/RecordingController.h"
#include "AttributedLabel.h"
#include "RefreshFooter.h"
#include "RefreshHeader.h"
#include "ScreenChecks.h"
#include "UIAccessibility.h"
#include "UIAccessibilityAudit.h"
#include "UIAlertController.h"
#include "UIGestureRecognizer.h"
#include "UILongPressGestureRecognizer.h"
#include "UINavigationBar.h"
#include "UINavigationController.h"
#include "UINavigationItem.h"
#include "UITabBar.h"
#include "UITabBarController.h"
#include "UITabBarItem.h"
#include "UITableView.h"
#include "UITableViewCell.h"
#include "UITableViewDataSource.h"
#include "UITableViewDelegate.h"
#include "UITapGestureRecognizer.h"
#include "UIView.h"
#include "UIWindow.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <set>

namespace {

// Qt keeps the interface in its own cache, so callers must not delete it. The result is null for
// an object without one.
QAccessibleInterface* accessible(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

// A failed ASSERT leaves only this function: the calling test goes on, with the action not done,
// and its next expectations are likely to fail as well.
void perform(QObject* object, const QString& action) {
    QAccessibleInterface* element = accessible(object);
    ASSERT_NE(element, nullptr);
    ASSERT_NE(element->actionInterface(), nullptr);
    element->actionInterface()->doAction(action);
}

TEST(AccessibilityTest, TabsAreNamedSelectableAndPressedLikeATap) {
    VirtualTimeScope time;
    // Declared ahead of the window, so it is destroyed after it: the controllers were given its
    // address.
    QStringList log;
    UIWindow window;
    auto* tabs = new UITabBarController;
    const QStringList titles{QStringLiteral("首页"), QStringLiteral("消息"), QStringLiteral("我的")};
    QList<UIViewController*> screens;
    for (const QString& title : titles) {
        auto* screen = new RecordingController(title, &log);
        screen->tabBarItem()->setTitle(title);
        screens << screen;
    }
    // Only the middle tab has a badge, so the loop below compares one name with a count, "消息，3",
    // against two plain titles.
    screens[1]->tabBarItem()->setBadgeValue(QStringLiteral("3"));
    tabs->setViewControllers(screens);
    window.setRootViewController(tabs);
    window.makeKeyAndVisible();
    settle();

    UITabBar* bar = tabs->tabBar();
    EXPECT_EQ(accessible(bar)->role(), QAccessible::PageTabList);
    for (int i = 0; i < titles.size(); ++i) {
        QAccessibleInterface* tab = accessible(bar->buttonAt(i));
        EXPECT_EQ(tab->role(), QAccessible::PageTab);
        // The badge's count is said with the title.
        EXPECT_EQ(tab->text(QAccessible::Name), i == 1 ? titles[i] + QStringLiteral("，3") : titles[i]);
        EXPECT_TRUE(tab->state().selectable);
        EXPECT_EQ(tab->state().selected, i == 0) << i;
    }
    // The count is part of the name and also stands alone as the description.
    EXPECT_EQ(accessible(bar->buttonAt(1))->text(QAccessible::Description), QStringLiteral("3"));

    // Tab 0 is selected at first, so pressing tab 2 shows both sides of the change: the new tab
    // gains the selected state and the old one loses it.
    perform(bar->buttonAt(2), QAccessibleActionInterface::pressAction());
    settle();
    EXPECT_EQ(tabs->selectedIndex(), 2);
    EXPECT_TRUE(accessible(bar->buttonAt(2))->state().selected);
    EXPECT_FALSE(accessible(bar->buttonAt(0))->state().selected);
    EXPECT_EQ(UIAccessibilityAudit::report(&window), QString());
}

TEST(AccessibilityTest, TheBackButtonIsNamedAndItsPressPops) {
    VirtualTimeScope time;
    QStringList log;
    UIWindow window;
    auto* first = new RecordingController(QStringLiteral("A"), &log);
    auto* second = new RecordingController(QStringLiteral("B"), &log);
    auto* navigation = new UINavigationController(first);
    window.setRootViewController(navigation);
    window.makeKeyAndVisible();
    // The second controller gives the back button something to pop. After the press only the first
    // may be left on the stack.
    navigation->pushViewController(second, false);
    settle();

    QWidget* back = navigation->navigationBar()->backButton();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(accessible(back)->role(), QAccessible::Button);
    EXPECT_EQ(accessible(back)->text(QAccessible::Name), QStringLiteral("返回"));
    EXPECT_EQ(UIAccessibilityAudit::report(&window), QString());

    perform(back, QAccessibleActionInterface::pressAction());
    settle();
    EXPECT_EQ(navigation->topViewController(), first);
    EXPECT_EQ(navigation->viewControllers().size(), 1);
}

// A check box whose picture follows its clicked() handler, as the app's tick buttons do: the
// stock toggle action flipped the state without running the handler.
TEST(AccessibilityTest, ToggleAndPressOfACheckableButtonRunItsTapHandler) {
    UIAccessibility::install();
    for (const bool plainCheckBox : {true, false}) {
        QWidget page;
        QAbstractButton* button = nullptr;
        if (plainCheckBox) {
            button = new QCheckBox(QStringLiteral("记住我"), &page);
        } else {
            // A tool button is no check box by class. Being checkable has to be enough for it to
            // be announced as one, so both kinds go through the same checks.
            button = new QToolButton(&page);
            button->setCheckable(true);
            button->setText(QStringLiteral("记住我"));
        }
        int taps = 0;
        // Counts clicked(), which Qt does not emit for setChecked(). An action that only flipped
        // the state would leave the count at 0.
        QObject::connect(button, &QAbstractButton::clicked, [&] { ++taps; });
        page.show();

        QAccessibleInterface* element = accessible(button);
        EXPECT_EQ(element->role(), QAccessible::CheckBox);
        EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("记住我"));
        EXPECT_TRUE(element->state().checkable);
        perform(button, QAccessibleActionInterface::toggleAction());
        EXPECT_TRUE(button->isChecked());
        // Asks the interface fetched before the action, so its state has to follow the button and
        // not be a copy from the first query.
        EXPECT_TRUE(element->state().checked);
        EXPECT_EQ(taps, 1) << "the toggle is a tap, at once";
        // A press does the same as a toggle here: the second tap takes the tick off again.
        perform(button, QAccessibleActionInterface::pressAction());
        EXPECT_FALSE(button->isChecked());
        EXPECT_EQ(taps, 2);

        button->setEnabled(false);
        // Two things are checked on a disabled button: it offers no actions, and an action sent
        // all the same changes neither the tick nor the count, which stays at 2.
        EXPECT_TRUE(element->actionInterface()->actionNames().isEmpty());
        perform(button, QAccessibleActionInterface::toggleAction());
        EXPECT_FALSE(button->isChecked()) << "a disabled button ignores the screen reader as it ignores taps";
        EXPECT_EQ(taps, 2);
    }
}

TEST(AccessibilityTest, ButtonNamesComeFromTheirTextOrTheirAccessibleName) {
    UIAccessibility::install();
    QWidget page;
    // One & marks a shortcut letter and is dropped from the name, while a doubled one stands for
    // the character itself: "&Save && close" is read as "Save & close".
    auto* mnemonic = new QPushButton(QStringLiteral("&Save && close"), &page);
    // This button and the next have no text. The first is named by its accessible name, the second
    // falls back to its tooltip.
    auto* icon = new QToolButton(&page);
    icon->setAccessibleName(QStringLiteral("关闭"));
    auto* tip = new QToolButton(&page);
    tip->setToolTip(QStringLiteral("更多"));
    // Titles broken under their icons read as one line.
    auto* wrapped = new QToolButton(&page);
    // Between Chinese characters the line break simply goes. After a Latin word it has to become a
    // space, or "Save" and "to" would run together.
    wrapped->setText(QStringLiteral("发送给\n好友"));
    auto* wrappedLatin = new QToolButton(&page);
    wrappedLatin->setText(QStringLiteral("Save\nto phone"));
    page.show();
    EXPECT_EQ(accessible(mnemonic)->text(QAccessible::Name), QStringLiteral("Save & close"));
    EXPECT_EQ(accessible(icon)->text(QAccessible::Name), QStringLiteral("关闭"));
    EXPECT_EQ(accessible(tip)->text(QAccessible::Name), QStringLiteral("更多"));
    EXPECT_EQ(accessible(wrapped)->text(QAccessible::Name), QStringLiteral("发送给好友"));
    EXPECT_EQ(accessible(wrappedLatin)->text(QAccessible::Name), QStringLiteral("Save to phone"));
}

TEST(AccessibilityTest, FieldsAreNamedByLabelOrPlaceholderAndEditedAsTyping) {
    UIAccessibility::install();
    QWidget page;
    auto* byPlaceholder = new QLineEdit(&page);
    byPlaceholder->setPlaceholderText(QStringLiteral("输入手机号"));
    // The buddy label wins over the placeholder, so this field is called "邀请码" and not "输入邀请码".
    // The next field shows that a given accessible name wins over the placeholder too.
    auto* label = new QLabel(QStringLiteral("邀请码"), &page);
    auto* byLabel = new QLineEdit(&page);
    byLabel->setPlaceholderText(QStringLiteral("输入邀请码"));
    label->setBuddy(byLabel);
    auto* byName = new QLineEdit(&page);
    byName->setPlaceholderText(QStringLiteral("请输入"));
    byName->setAccessibleName(QStringLiteral("昵称"));
    auto* secret = new QLineEdit(&page);
    secret->setPlaceholderText(QStringLiteral("密码"));
    secret->setEchoMode(QLineEdit::Password);
    secret->setText(QStringLiteral("1234"));
    page.show();

    struct Case {
        QLineEdit* field;
        QString name;
    };
    for (const Case& c : {Case{byPlaceholder, "输入手机号"}, Case{byLabel, "邀请码"}, Case{byName, "昵称"}}) {
        EXPECT_EQ(accessible(c.field)->role(), QAccessible::EditableText);
        EXPECT_EQ(accessible(c.field)->text(QAccessible::Name), c.name);
        EXPECT_TRUE(accessible(c.field)->state().editable);
    }
    // The four characters of the password come back as four bullets, both as the value and through
    // the text interface, so neither way reads the password out.
    EXPECT_EQ(accessible(secret)->text(QAccessible::Value), QString(4, QChar(0x2022)));
    EXPECT_EQ(accessible(secret)->textInterface()->text(0, 4), QString(4, QChar(0x2022)));
    EXPECT_TRUE(accessible(secret)->state().passwordEdit);

    // A field that keeps only digits on every user edit keeps them on the screen reader's edits too.
    QObject::connect(byPlaceholder, &QLineEdit::textEdited, byPlaceholder,
                     [byPlaceholder](const QString& text) {
                         QString digits;
                         for (const QChar c : text) {
                             if (c.isDigit()) {
                                 digits.append(c);
                             }
                         }
                         // setText() emits textChanged() but not textEdited(), so the handler does
                         // not call itself again.
                         byPlaceholder->setText(digits);
                     });
    QAccessibleEditableTextInterface* editable = accessible(byPlaceholder)->editableTextInterface();
    ASSERT_NE(editable, nullptr);
    // The edits in turn: "1a3" at 0 is filtered to "13", "2" at 1 makes "123", replacing 0 to 1
    // with "9" makes "923", and deleting 1 to 3 leaves "9". End positions are exclusive. The
    // missing "a" shows that the insertion raised textEdited() as typing does.
    editable->insertText(0, QStringLiteral("1a3"));
    EXPECT_EQ(byPlaceholder->text(), QStringLiteral("13"));
    editable->insertText(1, QStringLiteral("2"));
    EXPECT_EQ(byPlaceholder->text(), QStringLiteral("123"));
    editable->replaceText(0, 1, QStringLiteral("9"));
    EXPECT_EQ(byPlaceholder->text(), QStringLiteral("923"));
    editable->deleteText(1, 3);
    EXPECT_EQ(byPlaceholder->text(), QStringLiteral("9"));
    EXPECT_EQ(accessible(byPlaceholder)->text(QAccessible::Value), QStringLiteral("9"));
}

TEST(AccessibilityTest, AFieldsClearButtonIsNamedAndClears) {
    UIAccessibility::install();
    QWidget page;
    auto* field = new QLineEdit(&page);
    field->setPlaceholderText(QStringLiteral("输入手机号"));
    field->setClearButtonEnabled(true);
    QStringList edits;
    QObject::connect(field, &QLineEdit::textEdited, [&](const QString& text) { edits << text; });
    page.show();
    // Text set by the program raises no textEdited(), so the list of edits holds just the one
    // entry that clearing adds: an empty string.
    field->setText(QStringLiteral("138"));

    // Qt makes the clear button as a tool button inside the field, so it can be found among the
    // field's children once it has been enabled.
    auto* clear = field->findChild<QToolButton*>();
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(accessible(clear)->role(), QAccessible::Button);
    EXPECT_EQ(accessible(clear)->text(QAccessible::Name), QStringLiteral("清除文本"));
    perform(clear, QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_EQ(edits, QStringList({QString()})) << "cleared as by a tap on the button";
}

TEST(AccessibilityTest, AlertsAndSheetsAreModalAndTheirButtonsActLikeTaps) {
    VirtualTimeScope time;
    QStringList log;
    UIWindow window;
    auto* screen = new RecordingController(QStringLiteral("A"), &log);
    window.setRootViewController(screen);
    window.makeKeyAndVisible();

    QStringList chosen;
    auto* alert = UIAlertController::alertControllerWithTitle(QStringLiteral("退出登录"),
                                                              QStringLiteral("退出后不会删除任何历史数据"),
                                                              UIAlertControllerStyle::Alert);
    // The action is kept in a variable because buttonForAction() finds the button by the action
    // object.
    auto cancel = UIAlertAction::actionWithTitle(QStringLiteral("取消"), UIAlertActionStyle::Cancel,
                                                 [&](UIAlertAction* a) { chosen << a->title(); });
    alert->addAction(cancel);
    alert->addAction(UIAlertAction::actionWithTitle(QStringLiteral("退出"), UIAlertActionStyle::Destructive));
    screen->presentViewController(alert, true);
    settle();
    QAccessibleInterface* panel = accessible(alert->view());
    EXPECT_EQ(panel->role(), QAccessible::AlertMessage);
    EXPECT_EQ(panel->text(QAccessible::Name), QStringLiteral("退出登录"));
    EXPECT_EQ(panel->text(QAccessible::Description), QStringLiteral("退出后不会删除任何历史数据"));
    EXPECT_TRUE(panel->state().modal);
    EXPECT_EQ(UIAccessibilityAudit::report(&window), QString());
    // One press on the alert's button has two effects to check: the action's block runs, and the
    // alert leaves the screen that presented it.
    perform(alert->buttonForAction(cancel.get()), QAccessibleActionInterface::pressAction());
    settle();
    EXPECT_EQ(chosen, QStringList({"取消"}));
    EXPECT_EQ(screen->presentedViewController(), nullptr);

    // With no title the message moves up to be the name. The alert above has a title, so there the
    // message is the description.
    auto* sheet = UIAlertController::alertControllerWithTitle(QString(), QStringLiteral("选择图片来源"),
                                                              UIAlertControllerStyle::ActionSheet);
    sheet->addAction(UIAlertAction::actionWithTitle(QStringLiteral("拍照"), UIAlertActionStyle::Default));
    sheet->addAction(UIAlertAction::actionWithTitle(QStringLiteral("取消"), UIAlertActionStyle::Cancel));
    screen->presentViewController(sheet, true);
    settle();
    EXPECT_EQ(accessible(sheet->view())->role(), QAccessible::Dialog);
    EXPECT_EQ(accessible(sheet->view())->text(QAccessible::Name), QStringLiteral("选择图片来源"));
    EXPECT_EQ(UIAccessibilityAudit::report(&window), QString());
    // The sheet is taken down and things settle before the loop presents the next controller on
    // the same screen.
    sheet->dismissViewController(false);
    settle();

    // With neither title nor message a sheet or an alert still has a name to be announced by.
    for (const auto style : {UIAlertControllerStyle::ActionSheet, UIAlertControllerStyle::Alert}) {
        auto* untitled = UIAlertController::alertControllerWithTitle(QString(), QString(), style);
        untitled->addAction(
            UIAlertAction::actionWithTitle(QStringLiteral("保存图片"), UIAlertActionStyle::Default));
        untitled->addAction(
            UIAlertAction::actionWithTitle(QStringLiteral("取消"), UIAlertActionStyle::Cancel));
        screen->presentViewController(untitled, false);
        settle();
        // Neither button title may stand in for the missing name; the style alone decides which of
        // the two fixed names is used.
        EXPECT_EQ(accessible(untitled->view())->text(QAccessible::Name),
                  style == UIAlertControllerStyle::Alert ? UIAlertController::kUntitledAlertName
                                                         : UIAlertController::kUntitledSheetName);
        EXPECT_EQ(UIAccessibilityAudit::report(&window), QString());
        untitled->dismissViewController(false);
        settle();
    }
}

// Data source and delegate in one: it gives three rows and notes which ones were selected. Later
// tests derive from it to change the number and the height of the rows. Row numbers start at 0, so
// the second row reads "第 1 行".
class ThreeRows : public UITableViewDataSource, public UITableViewDelegate {
public:
    int numberOfRowsInSection(UITableView*, int) override { return 3; }
    UITableViewCell* cellForRowAtIndexPath(UITableView* table, const IndexPath& path) override {
        // The table must have a class registered under "row" before it asks for cells, which the
        // tests do ahead of setting the data source.
        UITableViewCell* cell = table->dequeueReusableCellWithIdentifier(QStringLiteral("row"), path);
        cell->textLabel()->setText(QStringLiteral("第 %1 行").arg(path.row));
        return cell;
    }
    void didSelectRowAtIndexPath(UITableView*, const IndexPath& path) override { selected << path.row; }
    QList<int> selected;
};

TEST(AccessibilityTest, TableRowsAreNamedByTheirTextAndPressedLikeATap) {
    UIAccessibility::install();
    // Declared before the table, which is given its address twice, so it outlives the table.
    ThreeRows rows;
    UITableView table(UITableViewStyle::Plain);
    table.registerClass<UITableViewCell>(QStringLiteral("row"));
    table.setDataSource(&rows);
    table.setDelegate(&rows);
    table.resize(375, 400);
    table.show();
    table.reloadData();
    testing_support::processEvents();

    EXPECT_EQ(accessible(&table)->role(), QAccessible::List);
    // forRow() takes the row first and the section second: this is the second row of the first
    // section.
    UITableViewCell* second = table.cellForRowAtIndexPath(IndexPath::forRow(1, 0));
    ASSERT_NE(second, nullptr);
    QAccessibleInterface* row = accessible(second);
    EXPECT_EQ(row->role(), QAccessible::ListItem);
    EXPECT_EQ(row->text(QAccessible::Name), QStringLiteral("第 1 行"));
    // The state is read before and after the press, because the press has to do two things: tell
    // the delegate once, with row 1, and mark the row as selected.
    EXPECT_FALSE(row->state().selected);
    perform(second, QAccessibleActionInterface::pressAction());
    EXPECT_EQ(rows.selected, QList<int>({1}));
    EXPECT_TRUE(row->state().selected);
    EXPECT_EQ(UIAccessibilityAudit::report(&table), QString());
}

// The list lays out rows a little past its edges so a small scroll needs no new row: those are
// offscreen to a screen reader, while a row that shows even in part is on screen. What the window
// cuts off a list taller than it is offscreen too.
TEST(AccessibilityTest, RowsLaidOutPastTheListsEdgesAreOffscreen) {
    UIAccessibility::install();
    class FortyRows : public ThreeRows {
    public:
        int numberOfRowsInSection(UITableView*, int) override { return 40; }
        // With this height row n covers 44n to 44n + 44, which is what the numbers in the cases
        // below rest on.
        double heightForRowAtIndexPath(UITableView*, const IndexPath&) override { return 44; }
    } rows;
    struct Case {
        const char* what;
        int windowHeight;
        double offset;
        // The rows wholly out of sight just above and below, and those cut by an edge.
        int lastAbove, firstBelow;
        QList<int> cut;
    };
    // Scrolled by 100, the list shows 100 to 500: row 2 covers 88 to 132 and row 11 covers 484 to
    // 528, so both are cut, while row 1 ends at 88 and row 12 starts at 528. At offset 0 it shows
    // 0 to 400: row 9 covers 396 to 440 and row 10 starts at 440. A lastAbove of -1 means there is
    // no row above to check.
    const Case cases[] = {
        // Rows 2 and 11 show in part at 100..500; rows 1 and 12 lie within the margin.
        {"scrolled", 600, 100, 1, 12, {2, 11}},
        {"at the top", 600, 0, -1, 10, {9}},
        // The window shows the list's first 300 points: row 6 ends at 308.
        {"cut by the window", 300, 0, -1, 7, {6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has a window and a table of its own, so no scroll offset and no reused cell
        // carries over from the case before.
        QWidget window;
        window.resize(375, c.windowHeight);
        UITableView table(UITableViewStyle::Plain, &window);
        table.registerClass<UITableViewCell>(QStringLiteral("row"));
        table.setDataSource(&rows);
        table.setDelegate(&rows);
        // The list is 400 high in each case. With the window only 300 high, the list's lowest 100
        // points lie outside it.
        table.setGeometry(0, 0, 375, 400);
        window.show();
        table.reloadData();
        table.setContentOffset({0, c.offset});
        testing_support::processEvents();
        // The rows as the tree has them, margin rows included (the list answers only for the
        // rows on screen).
        std::map<int, bool> offscreenRows;
        QAccessibleInterface* list = accessible(&table);
        for (int i = 0; i < list->childCount(); ++i) {
            auto* cell = qobject_cast<UITableViewCell*>(list->child(i)->object());
            // Hidden cells and children that are not cells are left out, and so is a cell that
            // stands for no row at the moment.
            const auto path = cell && cell->isVisible() ? table.indexPathForCell(cell) : std::nullopt;
            if (path) {
                offscreenRows[path->row] = list->child(i)->state().offscreen;
            }
        }
        // Three answers are possible: offscreen, on screen, or nullopt for a row without a visible
        // cell. nullopt equals neither true nor false, so a margin row that was not laid out at
        // all fails the test instead of passing unnoticed.
        const auto offscreen = [&](int row) -> std::optional<bool> {
            const auto found = offscreenRows.find(row);
            return found == offscreenRows.end() ? std::nullopt : std::optional<bool>(found->second);
        };
        if (c.lastAbove >= 0) {
            EXPECT_EQ(offscreen(c.lastAbove), true) << "row " << c.lastAbove;
        }
        EXPECT_EQ(offscreen(c.firstBelow), true) << "row " << c.firstBelow;
        for (int row : c.cut) {
            EXPECT_EQ(offscreen(row), false) << "row " << row;
        }
        // Checks the rows lying fully in sight. With two cut rows it starts after the first, so
        // {2, 11} covers rows 3 to 10; with one cut row at the lower edge it starts at the top, so
        // {9} covers rows 0 to 8.
        for (int row = c.cut.size() == 2 ? c.cut.first() + 1 : 0; row < c.cut.last(); ++row) {
            EXPECT_EQ(offscreen(row), false) << "row " << row;
        }
    }

    // An item that is a control of its own, laid on a list's content past its edge and then in it.
    QWidget window;
    window.resize(375, 600);
    UITableView table(UITableViewStyle::Plain, &window);
    table.setGeometry(0, 0, 375, 400);
    auto* slot = new QWidget(table.contentView());
    UIAccessibility::setRole(slot, QAccessible::Button, [] {});
    slot->setAccessibleName(QStringLiteral("相册"));
    // The slot covers 420 to 460: below the list's edge at 400 but well inside the window's 600,
    // so only the list can put it offscreen. Moved to 380, its upper 20 points show, and a part is
    // enough.
    slot->setGeometry(0, 420, 80, 40);
    window.show();
    testing_support::processEvents();
    EXPECT_TRUE(accessible(slot)->state().offscreen);
    slot->move(0, 380);
    EXPECT_FALSE(accessible(slot)->state().offscreen);
}

// A list's own views are offscreen past its edges as its rows are, and so is what they hold: the
// pull-to-refresh control waiting above the top, the load-more footer below the last row, a head
// scrolled away with its label and its button. What scrolls into view is on screen again.
TEST(AccessibilityTest, AListsOwnViewsAndWhatTheyHoldAreOffscreenPastItsEdges) {
    VirtualTimeScope time;
    UIAccessibility::install();
    class Rows : public ThreeRows {
    public:
        int numberOfRowsInSection(UITableView*, int) override { return count; }
        double heightForRowAtIndexPath(UITableView*, const IndexPath&) override { return 44; }
        // Lowered to 3 at the end of the test, which brings the footer up into view.
        int count = 40;
    } rows;
    QWidget window;
    window.resize(375, 600);
    UITableView table(UITableViewStyle::Plain, &window);
    table.registerClass<UITableViewCell>(QStringLiteral("row"));
    table.setDataSource(&rows);
    table.setDelegate(&rows);
    // The list starts 100 points below the window's top. What waits above its first row is
    // therefore still inside the window and must count as offscreen because of the list alone.
    table.setGeometry(0, 100, 375, 400);
    auto* head = new QWidget;
    head->resize(375, 100);
    auto* title = new QLabel(QStringLiteral("兼职描述"), head);
    auto* more = new QPushButton(QStringLiteral("全部"), head);
    more->move(300, 0);
    table.setTableHeaderView(head);
    table.setRefreshHeader(new RefreshHeader([] {}));
    table.setRefreshFooter(new RefreshFooter([] {}));
    window.show();
    table.reloadData();
    testing_support::processEvents();
    const auto offscreen = [](QWidget* view) { return accessible(view)->state().offscreen; };
    QLabel* pull = table.refreshHeader()->findChild<QLabel*>();
    QLabel* loadMore = table.refreshFooter()->findChild<QLabel*>();
    ASSERT_TRUE(pull && loadMore);
    EXPECT_EQ(pull->text(), QStringLiteral("下拉可以刷新"));

    EXPECT_TRUE(offscreen(table.refreshHeader()));
    EXPECT_TRUE(offscreen(pull)) << "above the top, where the window still shows";
    // A head of 100 and 40 rows of 44 end at 1860, far below the 400 points the list shows.
    EXPECT_TRUE(offscreen(loadMore)) << "below the 40 rows";
    for (QWidget* view : {head, static_cast<QWidget*>(title), static_cast<QWidget*>(more)}) {
        EXPECT_FALSE(offscreen(view)) << view->metaObject()->className();
    }

    // 300 is well past the head's height of 100, so the head goes out of sight with its label and
    // its button, which have to follow it.
    table.setContentOffset({0, 300});
    testing_support::processEvents();
    for (QWidget* view : {head, static_cast<QWidget*>(title), static_cast<QWidget*>(more)}) {
        EXPECT_TRUE(offscreen(view)) << view->metaObject()->className();
    }

    table.setContentOffset({0, 0});
    // The list is back at the top before the refresh starts. Refreshing holds the header in view,
    // so the label that was offscreen at this same offset is now on screen.
    table.refreshHeader()->beginRefreshing();
    settle();
    EXPECT_FALSE(offscreen(pull)) << "pulled into view";

    // The head and three rows end at 100 + 132 = 232, inside the list's 400 points, so the footer
    // below them shows.
    rows.count = 3;
    table.reloadData();
    testing_support::processEvents();
    EXPECT_FALSE(offscreen(loadMore)) << "under three rows";
}

// A page with one of each fault the audit looks for, and well-made controls next to them.
TEST(AccessibilityTest, TheAuditFindsUnnamedControlsAndPaintedOnesWithoutAnInterface) {
    UIAccessibility::install();
    QWidget page;
    // Gives each widget the object name its finding is matched by, and returns the widget so that
    // it can be set up further on the same line.
    auto add = [&](QWidget* child, const char* name) {
        child->setParent(&page);
        child->setObjectName(QLatin1String(name));
        return child;
    };
    add(new QToolButton, "iconOnlyButton");
    add(new QLineEdit, "fieldWithoutPlaceholder");
    // A pointing-hand cursor on a plain widget, like the tap recogniser on the next one, tells the
    // audit that the view takes taps although its interface does not say so.
    add(new QWidget, "paintedTappable")->setCursor(Qt::PointingHandCursor);
    addGestureRecognizer(add(new QWidget, "viewWithTapRecogniser"), new UITapGestureRecognizer);
    add(new QPushButton(QStringLiteral("好")), "namedButton");
    static_cast<QLineEdit*>(add(new QLineEdit, "namedField"))->setPlaceholderText(QStringLiteral("搜索"));
    add(new QLabel(QStringLiteral("说明")), "label");
    // As nameless as the first button, but hidden, so it must not turn up among the findings.
    add(new QToolButton, "hiddenButton")->hide();
    page.show();

    using Kind = UIAccessibilityProblem::Kind;
    // A set makes the comparison independent of the order in which the audit lists its findings.
    // The same finding reported twice would count once.
    std::set<std::pair<QString, Kind>> found;
    for (const UIAccessibilityProblem& problem : UIAccessibilityAudit::problems(&page)) {
        found.insert({problem.objectName, problem.kind});
    }
    const std::set<std::pair<QString, Kind>> expected{
        {QStringLiteral("iconOnlyButton"), Kind::Unnamed},
        {QStringLiteral("fieldWithoutPlaceholder"), Kind::Unnamed},
        {QStringLiteral("paintedTappable"), Kind::WrongRole},
        {QStringLiteral("viewWithTapRecogniser"), Kind::WrongRole},
    };
    EXPECT_EQ(found, expected) << UIAccessibilityAudit::report(&page).toStdString();
    EXPECT_TRUE(UIAccessibilityAudit::report(&page).contains(QStringLiteral("iconOnlyButton")));
}

// A painted view that takes taps: flagged until it is given a role and a press, which then
// takes effect even though the screen reader had already met the view.
TEST(AccessibilityTest, APaintedViewGivenARoleAndAPressBecomesAControl) {
    UIAccessibility::install();
    QWidget page;
    auto* painted = new QWidget(&page);
    painted->setCursor(Qt::PointingHandCursor);
    new QLabel(QStringLiteral("查看全部"), painted);
    page.show();
    // Exactly one finding: the view is reported, its label is not. The audit also makes Qt create
    // the view's interface before the role is set, and that early interface must not get in the
    // way afterwards.
    ASSERT_EQ(UIAccessibilityAudit::problems(&page).size(), 1);
    EXPECT_EQ(UIAccessibilityAudit::problems(&page).first().kind, UIAccessibilityProblem::Kind::WrongRole);

    int taps = 0;
    UIAccessibility::setRole(painted, QAccessible::Button, [&] { ++taps; });
    QAccessibleInterface* element = accessible(painted);
    EXPECT_EQ(element->role(), QAccessible::Button);
    EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("查看全部"));
    EXPECT_EQ(element->childCount(), 0) << "its label is its name, not a part read again";
    EXPECT_EQ(UIAccessibilityAudit::report(&page), QString());
    perform(painted, QAccessibleActionInterface::pressAction());
    EXPECT_EQ(taps, 1);
    // The block given to setRole() is still there, but a disabled view must not run it, so the
    // count stays at 1.
    painted->setEnabled(false);
    perform(painted, QAccessibleActionInterface::pressAction());
    EXPECT_EQ(taps, 1);
}

} // namespace

// A row named by its labels carries its figure, read as words: no line or paragraph separators.
TEST(AccessibilityTest, ARowsNameCarriesItsFigureWithoutSeparatorCharacters) {
    UIAccessibility::install();
    UITableView table(UITableViewStyle::Plain);
    // The row is on the stack and has a parent, so it must be declared after the table: it is then
    // destroyed first and takes itself off its parent, which would otherwise delete it.
    UITableViewCell row(UITableViewCellStyle::Default, QStringLiteral("income"));
    row.setParent(table.contentView());
    auto* title = new QLabel(QStringLiteral("推广收益\n2026-12-01"), row.contentView());
    title->move(10, 5);
    // The figure and its unit are split by a line separator character, the title and its date by a
    // newline. Both become a space in the name, and the two labels are joined with ", ".
    auto* amount = new QLabel(QStringLiteral("+12.50") + QChar(QChar::LineSeparator) + QStringLiteral("元"),
                              row.contentView());
    amount->move(300, 5);
    table.show();
    row.show();
    const QString name = accessible(&row)->text(QAccessible::Name);
    EXPECT_EQ(name, QStringLiteral("推广收益 2026-12-01, +12.50 元"));
    EXPECT_EQ(accessible(&row)->childCount(), 0) << "its labels are read in its name, not again";

    // With a control beside them, the labels still are not listed again; the control is.
    auto* group = new QWidget(row.contentView());
    new QLabel(QStringLiteral("已到账"), group);
    auto* details = new QPushButton(QStringLiteral("明细"), group);
    details->show();
    // The row is already shown, and Qt leaves a child added after that hidden until it is shown
    // itself.
    group->show();
    QStringList listed;
    // Held in a std::function so that the lambda can call itself. It walks through elements
    // without a name as well, so a label listed at a deeper level would still be caught.
    const std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* element) {
        for (int i = 0; i < element->childCount(); ++i) {
            QAccessibleInterface* child = element->child(i);
            if (!child->text(QAccessible::Name).isEmpty()) {
                listed << child->text(QAccessible::Name);
            }
            walk(child);
        }
    };
    walk(accessible(&row));
    EXPECT_EQ(listed, QStringList{QStringLiteral("明细")});
}

// A figure a row paints itself (a pay, an amount) is part of its name too, and a mark that shows
// only a count or a colour (an unread badge, a dot) is read by the name it was given; a hidden
// mark says nothing.
TEST(AccessibilityTest, ARowsNameCarriesItsPaintedFigureAndItsUnreadMark) {
    UIAccessibility::install();
    UITableView table(UITableViewStyle::Plain);
    UITableViewCell row(UITableViewCellStyle::Default, QStringLiteral("job"));
    row.setParent(table.contentView());
    auto* title = new QLabel(QStringLiteral("超市理货员"), row.contentView());
    title->move(10, 5);
    auto* pay = new AttributedLabel(row.contentView());
    pay->setText(QStringLiteral("150") + QChar(QChar::LineSeparator) + QStringLiteral("元/天"));
    pay->setGeometry(10, 30, 120, 40);
    auto* badge = new QWidget(row.contentView());
    // The badge has a name of its own and a label with the bare number. The row's name takes the
    // former and does not add the "3" again.
    badge->setAccessibleName(QStringLiteral("3条未读"));
    new QLabel(QStringLiteral("3"), badge);
    auto* dot = new QWidget(row.contentView());
    dot->setAccessibleName(QStringLiteral("未读"));
    // An explicit hide() outlasts the parent's show(), so the dot is still hidden when the name is
    // first read.
    dot->hide();
    table.show();
    row.show();
    EXPECT_EQ(accessible(&row)->text(QAccessible::Name), QStringLiteral("超市理货员, 150 元/天, 3条未读"));
    // The two marks swap: the dot shows and the badge goes. The name has to be put together from
    // what is visible at the time of asking, with nothing kept from the answer before.
    dot->show();
    badge->hide();
    EXPECT_EQ(accessible(&row)->text(QAccessible::Name), QStringLiteral("超市理货员, 150 元/天, 未读"));
}

// A row that stands for the bubble inside it: the row's press and menu are the bubble's, the
// bubble's text is read once (in the row's name), and a control inside the bubble stays. While the
// row takes its touches itself (picking rows), its press is the row's own again.
TEST(AccessibilityTest, ARowStandsForItsBubbleAndReadsItsTextOnce) {
    UIAccessibility::install();
    UITableView table(UITableViewStyle::Plain);
    UITableViewCell row(UITableViewCellStyle::Default, QStringLiteral("message"));
    row.setParent(table.contentView());
    auto* bubble = new QWidget(row.contentView());
    bubble->setGeometry(60, 5, 200, 40);
    new QLabel(QStringLiteral("今天发货吗"), bubble);
    auto* link = new QPushButton(QStringLiteral("查看物流"), bubble);
    link->move(0, 20);
    int taps = 0;
    int holds = 0;
    UIAccessibility::setRole(bubble, QAccessible::Button, [&] { ++taps; });
    // A long press passes through several states. Only its beginning adds 1, so one press counts
    // once.
    addGestureRecognizer(bubble, new UILongPressGestureRecognizer([&](UIGestureRecognizer* press) {
                             holds += press->state() == UIGestureRecognizer::State::Began;
                         }));
    // Asking now makes Qt create the bubble's interface as a button, before setRowControl() gives
    // the bubble its new part. The checks below then show that the new part replaces it.
    ASSERT_EQ(accessible(bubble)->role(), QAccessible::Button);
    UIAccessibility::setRowControl(&row, bubble);
    table.show();
    row.show();

    QAccessibleInterface* part = accessible(bubble);
    EXPECT_EQ(part->role(), QAccessible::Grouping) << "the interface made before is not kept";
    EXPECT_EQ(part->text(QAccessible::Name), QString());
    ASSERT_EQ(part->childCount(), 1) << "the label is said by the row";
    // The link stays reachable inside the bubble. Only the text that the row already says is left
    // out.
    EXPECT_EQ(part->child(0)->object(), link);
    EXPECT_TRUE(accessible(&row)->text(QAccessible::Name).startsWith(QStringLiteral("今天发货吗")));
    EXPECT_EQ(UIAccessibilityAudit::report(&table), QString());

    // Both actions go to the row, but the counters sit on the bubble: the press has to reach the
    // block given to setRole(), and the menu action the bubble's long-press recogniser.
    perform(&row, QAccessibleActionInterface::pressAction());
    perform(&row, QAccessibleActionInterface::showMenuAction());
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(holds, 1);

    // With its content letting mouse events through, the row takes the touches itself. The menu
    // action that came from the bubble goes away, and a press no longer runs the bubble's block.
    row.contentView()->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    EXPECT_FALSE(accessible(&row)->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::showMenuAction()));
    perform(&row, QAccessibleActionInterface::pressAction());
    EXPECT_EQ(taps, 1) << "the row takes the press itself";
}

// A row can give its name in parts (a chat row: sender, a long text, time), joined only when a
// reader asks: setting them copies no text, the reader hears them joined as the row would have been
// named whole, and is told when they change, not when they are set again as they were. With no parts
// the row is named by its labels again; a name given whole comes first.
TEST(AccessibilityTest, ARowsNameGivenInPartsIsJoinedOnlyWhenAsked) {
    UIAccessibility::install();
    testing_support::AccessibleEvents told;
    UITableView table(UITableViewStyle::Plain);
    UITableViewCell row(UITableViewCellStyle::Default, QStringLiteral("message"));
    row.setParent(table.contentView());
    new QLabel(QStringLiteral("今天发货吗"), row.contentView());
    table.show();
    row.show();
    QAccessibleInterface* element = accessible(&row);
    ASSERT_EQ(element->text(QAccessible::Name), QStringLiteral("今天发货吗"));
    // The number of children is noted for a row named by its labels, and further down for one
    // named whole. Naming by parts must match the second, and taking the parts away must bring
    // back the first.
    const int listedWhenNamedByLabels = element->childCount();

    // Four characters repeated 50,000 times make 200,000, a text long enough for a needless copy
    // to matter.
    const QString text = QStringLiteral("[微笑]").repeated(50000);
    const QStringList parts{QStringLiteral("我"), text, QStringLiteral("12:30")};
    const QString whole = QStringLiteral("我，") + text + QStringLiteral("，12:30");
    row.setAccessibleName(whole);
    const int listedWhenNamedWhole = element->childCount();
    row.setAccessibleName(QString());
    // Setting the whole name and taking it back can raise events of their own, so counting starts
    // only here.
    told.clear();

    UIAccessibility::setNameParts(&row, parts, QStringLiteral("，"));
    EXPECT_EQ(told.countFor(QAccessible::NameChanged, &row), 1);
    EXPECT_TRUE(row.accessibleName().isEmpty());
    // isSharedWith() looks at the data behind the strings, so a part that was equal but copied
    // would fail here.
    EXPECT_TRUE(UIAccessibility::nameParts(&row).at(1).isSharedWith(text)) << "the text was copied";
    EXPECT_EQ(element->text(QAccessible::Name), whole);
    EXPECT_EQ(element->childCount(), listedWhenNamedWhole) << "the row lists what a row named whole lists";
    // Wherever labels are read, a view named in parts says them joined.
    QWidget card;
    auto* badge = new QWidget(&card);
    new QLabel(QStringLiteral("3"), badge);
    // With an empty separator the parts are put together directly, "3" and "条未读" giving "3条未读".
    // The label inside the badge does not add its "3" a second time.
    UIAccessibility::setNameParts(badge, {QStringLiteral("3"), QStringLiteral("条未读")}, QString());
    EXPECT_EQ(UIAccessibility::labelsText(&card), QStringLiteral("3条未读"));

    // A separate list object with the same strings: the comparison has to go by content for this
    // to count as no change.
    UIAccessibility::setNameParts(&row, QStringList(parts), QStringLiteral("，"));
    EXPECT_EQ(told.countFor(QAccessible::NameChanged, &row), 1) << "the same parts again are no change";
    // One part more is a change, so the count of events goes from 1 to 2 and the new part follows
    // the others after a separator.
    UIAccessibility::setNameParts(&row, parts + QStringList{QStringLiteral("已发送")}, QStringLiteral("，"));
    EXPECT_EQ(told.countFor(QAccessible::NameChanged, &row), 2);
    EXPECT_EQ(element->text(QAccessible::Name), whole + QStringLiteral("，已发送"));

    row.setAccessibleName(QStringLiteral("一条消息"));
    EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("一条消息"))
        << "a name given whole comes first";
    row.setAccessibleName(QString());

    told.clear();
    // No parts at all and a single empty part both mean that no name is given, so each has to
    // bring the labels back.
    for (const QStringList& none : {QStringList(), QStringList{QString()}}) {
        UIAccessibility::setNameParts(&row, none, QStringLiteral("，"));
        EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("今天发货吗"))
            << "named by its labels again";
        EXPECT_EQ(element->childCount(), listedWhenNamedByLabels);
    }
    // One event for each round: the two lists differ, so the second counts as a change as well,
    // although the name heard stays the same.
    EXPECT_EQ(told.countFor(QAccessible::NameChanged, &row), 2);
}

// A view made out of order can list its subviews to a screen reader in reading order.
TEST(AccessibilityTest, AViewCanListItsSubviewsInReadingOrder) {
    UIAccessibility::install();
    QWidget page;
    page.resize(375, 600);
    // The labels are made in the order list, head, tabs, but lie at 300, 0 and 200. From top to
    // bottom that reads "头部", "分类", "列表", as expected below.
    auto* list = new QLabel(QStringLiteral("列表"), &page);
    list->setGeometry(0, 300, 375, 300);
    auto* head = new QLabel(QStringLiteral("头部"), &page);
    head->setGeometry(0, 0, 375, 200);
    auto* tabs = new QLabel(QStringLiteral("分类"), &page);
    tabs->setGeometry(0, 200, 375, 100);
    page.show();
    UIAccessibility::setChildrenInReadingOrder(&page);
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&page);
    ASSERT_EQ(element->childCount(), 3);
    QStringList read;
    for (int i = 0; i < element->childCount(); ++i) {
        read << element->child(i)->text(QAccessible::Name);
        // The way back has to use the same order: a child's index must lead to that same child, or
        // a reader stepping from one to the next would lose its place.
        EXPECT_EQ(element->indexOfChild(element->child(i)), i);
    }
    EXPECT_EQ(read, QStringList({"头部", "分类", "列表"}));
}

// A button with a name of its own lists only its controls, and says what its labels say that
// its name does not as its description (after a description it was given). A button named by its
// labels, or whose name or description already says them, adds nothing.
TEST(AccessibilityTest, AButtonWithANameOfItsOwnSaysItsLabelsAsItsDescription) {
    UIAccessibility::install();
    QWidget page;
    page.resize(375, 400);
    // Builds a plain view with its labels side by side, 110 apart and 100 wide, and then makes it
    // a button. An empty name leaves the button to be named by its labels.
    const auto button = [&](const QString& name, int y, const QStringList& labels) {
        auto* view = new QWidget(&page);
        view->setGeometry(0, y, 375, 80);
        view->setAccessibleName(name);
        int x = 0;
        for (const QString& text : labels) {
            auto* label = new AttributedLabel(view);
            label->setNumberOfLines(0);
            label->setText(text);
            label->setGeometry(x, 10, 100, 50);
            x += 110;
        }
        UIAccessibility::setRole(view, QAccessible::Button, [] {});
        return view;
    };
    const QChar lineBreak(QChar::LineSeparator);
    QWidget* user = button(QStringLiteral("个人信息"), 0, {QStringLiteral("林晓")});
    // A real control inside the button. It is listed as a child, and its text does not go into the
    // description, which holds only "林晓".
    auto* withdraw = new QPushButton(QStringLiteral("提现"), user);
    withdraw->move(250, 10);
    QWidget* figures = button(QStringLiteral("推广订单"), 80,
                              {QStringLiteral("30") + lineBreak + QStringLiteral("总奖金"),
                               QStringLiteral("30") + lineBreak + QStringLiteral("已到账"),
                               QStringLiteral("0") + lineBreak + QStringLiteral("未到账")});
    QWidget* byLabels = button(QString(), 160, {QStringLiteral("查看全部")});
    // The name writes "3 单" with a space and the label "3单" without. The label still counts as
    // said, so the description stays empty.
    QWidget* saysThem = button(QStringLiteral("推广订单，3 单"), 240, {QStringLiteral("3单")});
    QWidget* described = button(QStringLiteral("我的推广"), 320,
                                {QStringLiteral("12") + lineBreak + QStringLiteral("分享次数")});
    // The given description is kept and comes first, and the label's text follows it: "本月, 12
    // 分享次数".
    described->setAccessibleDescription(QStringLiteral("本月"));
    page.show();

    struct Case {
        QWidget* view;
        QString name;
        QString description;
        // The number of children listed. Labels must not be among them, so only the first case,
        // with its push button, has one.
        int listed;
    };
    for (const Case& c : {
             Case{user, "个人信息", "林晓", 1},
             Case{figures, "推广订单", "30 总奖金, 30 已到账, 0 未到账", 0},
             Case{byLabels, "查看全部", "", 0},
             Case{saysThem, "推广订单，3 单", "", 0},
             Case{described, "我的推广", "本月, 12 分享次数", 0},
         }) {
        SCOPED_TRACE(c.name.toStdString());
        QAccessibleInterface* element = accessible(c.view);
        EXPECT_EQ(element->text(QAccessible::Name), c.name);
        EXPECT_EQ(element->text(QAccessible::Description), c.description);
        EXPECT_EQ(element->childCount(), c.listed);
    }
    EXPECT_EQ(accessible(user)->child(0)->object(), withdraw) << "the control is listed, not the label";
    EXPECT_EQ(UIAccessibilityAudit::report(&page), QString());
}

namespace {

// A view that draws a text through a label its interface does not say.
QLabel* misnamedLabel(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setAccessibleName(QStringLiteral("标题"));
    return label;
}

} // namespace

// The audit fails on each text a label draws on screen that no element says (a label named
// otherwise), and on no other: a label hidden, faded
// out, outside the window or under an opaque view draws nothing, and a name may reword a text
// as long as it says its words and figures.
TEST(AccessibilityTest, TheAuditFailsOnATextDrawnOnScreenThatNoElementSays) {
    UIAccessibility::install();
    QWidget window;
    window.resize(375, 400);
    new QLabel(QStringLiteral("说明"), &window);
    auto* price = new QLabel(QStringLiteral("¥47.8 ¥62.14"), &window);
    price->setAccessibleName(QStringLiteral("¥47.8，原价¥62.14")); // reworded, every figure said
    price->move(100, 0);
    // The one text the audit has to report: the label is in plain sight, but its name "标题" has
    // nothing of what it draws.
    misnamedLabel(&window, QStringLiteral("林晓"))->move(0, 20);
    // Each of these four has the same wrong name but draws nothing, for a reason of its own: it is
    // hidden, its alpha is 0, it starts at 400 in a window 375 wide, or it is covered.
    misnamedLabel(&window, QStringLiteral("隐藏"))->hide();
    UIView::setAlpha(misnamedLabel(&window, QStringLiteral("淡出")), 0);
    misnamedLabel(&window, QStringLiteral("窗外"))->move(400, 0);
    misnamedLabel(&window, QStringLiteral("盖住"))->move(0, 60);
    // Made after the label it covers, so Qt stacks it above. Filling its background makes it
    // opaque, and it spans 50 to 90, over the label placed at 60.
    auto* cover = new QWidget(&window);
    cover->setGeometry(0, 50, 375, 40);
    cover->setAutoFillBackground(true);

    auto* table = new UITableView(UITableViewStyle::Plain, &window);
    table->setGeometry(0, 100, 375, 300);
    // Made with new and handed to the content view as its parent, which deletes it, unlike the
    // rows on the stack in the tests above.
    auto* row = new UITableViewCell(UITableViewCellStyle::Default, QStringLiteral("message"));
    row->setParent(table->contentView());
    row->setGeometry(0, 0, 375, 60);
    // The row's name leaves out what the bubble says. That text must still not be reported, since
    // the bubble gives it as its description.
    row->setAccessibleName(QStringLiteral("客服, 10:30"));
    auto* bubble = new QWidget(row->contentView());
    bubble->setGeometry(60, 5, 200, 40);
    new QLabel(QStringLiteral("今天发货吗"), bubble);
    UIAccessibility::setRole(bubble, QAccessible::Button, [] {});
    UIAccessibility::setRowControl(row, bubble);
    window.show();
    row->show();
    testing_support::processEvents();

    QStringList unread;
    for (const UIAccessibilityProblem& problem : UIAccessibilityAudit::problems(&window)) {
        // For this kind of problem the name field holds the text that no element says, which is
        // what the list is compared by.
        if (problem.kind == UIAccessibilityProblem::Kind::Unread) {
            unread << problem.name;
        }
    }
    EXPECT_EQ(unread, QStringList{QStringLiteral("林晓")})
        << UIAccessibilityAudit::report(&window).toStdString();

    // What the row's name leaves out of the bubble it stands for is the bubble's description,
    // and only that: said by the row, it is not read again.
    EXPECT_EQ(accessible(bubble)->text(QAccessible::Description), QStringLiteral("今天发货吗"));
    // Only the row's name changes here and nothing is set on the bubble, so its description has to
    // be worked out from the row's name at the time of asking.
    row->setAccessibleName(QStringLiteral("客服, 今天发货吗, 10:30"));
    EXPECT_EQ(accessible(bubble)->text(QAccessible::Description), QString());
}

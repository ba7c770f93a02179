// The place picker as a person uses it from a chat, through the window on both phones: 更多,
// 位置, then a place searched, picked and sent, by mouse and by the keyboard alone.
#include "ProfiledShellFixture.h"

#include "AppDelegate.h"
#include "Clock.h"
#include "DeviceProfile.h"
#include "RVLocationSearchController.h"
#include "RVMessageItem.h"
#include "RVMessageKind.h"
#include "RVSearchBarView.h"
#include "ScreenChecks.h"
#include "UIAccessibilityAudit.h"
#include "UIKeyboardNavigation.h"
#include "UINavigationController.h"
#include "UITableView.h"
#include "UITableViewCell.h"
#include "UIWindow.h"
#include "WQMT_BaseChatController.h"

#include <QInputMethodEvent>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace testing_support;

namespace {

const QString kWords = QStringLiteral("博物");
const QString kPlace = QStringLiteral("上海博物馆");

} // namespace

class PlacePickerWindow : public ProfiledShellFixture {
protected:
    void TearDown() override {
        settle(1);
        ProfiledShellFixture::TearDown();
    }
    void press(Qt::Key key) {
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused ? focused : window(), key);
        settle(0.5);
    }
    // Tab until the focus is on the view (or inside it); false when a whole round never gets there.
    bool tabTo(QWidget* view) {
        for (int i = 0; i < 40; ++i) {
            QWidget* current = UIKeyboardNavigation::shared().current().widget;
            if (current && (current == view || view->isAncestorOf(current))) {
                return true;
            }
            press(Qt::Key_Tab);
        }
        return false;
    }
    // What an input method hands the focused field once the words are chosen.
    static void type(const QString& text) {
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(QApplication::focusWidget(), &commit);
        processEvents();
    }
    // 更多, then 位置, in a chat with customer service: the picker, once it lists places nearby.
    RVLocationSearchController* openPicker() {
        m_chat = openMorePanelInChatWith(kService);
        if (!m_chat) {
            return nullptr;
        }
        settle(0.5);
        QWidget* place = control(QAccessible::Button, QStringLiteral("位置"));
        if (!place) {
            return nullptr;
        }
        tap(place);
        settle(0.5);
        auto* picker = qobject_cast<RVLocationSearchController*>(messagesStack()->topViewController());
        if (!picker || !advanceUntil([&] { return !picker->roundPois().isEmpty(); })) {
            return nullptr;
        }
        settle(0.5);
        return picker;
    }
    // The search field shows and has the focus, and the results for the words are listed.
    void expectSearchShown(RVLocationSearchController* picker, const char* when) {
        QLineEdit* field = picker->searchBar()->inputView();
        EXPECT_TRUE(field->isVisible()) << when << ": the search field shows";
        EXPECT_TRUE(field->hasFocus()) << when << ": the search field takes the keys";
    }
    void searchFor(RVLocationSearchController* picker) {
        type(kWords);
        ASSERT_TRUE(advanceUntil([&] { return !picker->tips().isEmpty(); }));
        settle(0.5);
        EXPECT_EQ(picker->searchBar()->text(), kWords);
        EXPECT_EQ(picker->tips().first().name, kPlace);
        UITableViewCell* first = picker->addressTable()->cellForRowAtIndexPath(IndexPath(0, 0));
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(first->isVisible()) << "the first result shows";
        EXPECT_FALSE(elementsSaying(window(), kPlace).isEmpty()) << "a screen reader finds the result";
        EXPECT_FALSE(picker->doneButton()->isEnabled()) << "nothing picked yet";
    }
    // The chat got the place and the server the message.
    void expectPlaceSent() {
        ASSERT_TRUE(advanceUntil([&] {
            return m_chat && !m_chat->messageArray().isEmpty() &&
                   m_chat->messageArray().last()->msgType == RVMessageKind::Location;
        }));
        EXPECT_EQ(m_chat->messageArray().last()->content, kPlace);
        EXPECT_EQ(messagesStack()->topViewController(), m_chat.data()) << "the picker closed";
        ASSERT_TRUE(
            advanceUntil([&] { return !requests(QStringLiteral("customer.visitor.msg.send")).isEmpty(); }));
        const QJsonArray sends = requests(QStringLiteral("customer.visitor.msg.send"));
        const QJsonObject content =
            QJsonDocument::fromJson(
                sends.last().toObject().value("params").toObject().value("content").toString().toUtf8())
                .object();
        EXPECT_EQ(content.value("content").toString(), kPlace);
    }

    QPointer<WQMT_BaseChatController> m_chat;
};

INSTANTIATE_TEST_SUITE_P(Devices, PlacePickerWindow,
                         ::testing::Values(DeviceProfile::iPhoneX(), DeviceProfile::iPhone8()),
                         profileCaseName);

TEST_P(PlacePickerWindow, APlaceIsSearchedPickedAndSentByMouse) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    RVLocationSearchController* picker = openPicker();
    ASSERT_NE(picker, nullptr);
    QWidget* search = control(QAccessible::Button, QStringLiteral("搜索地点"));
    ASSERT_NE(search, nullptr);
    tap(search);
    settle(0.5);
    expectSearchShown(picker, "after 搜索地点");
    ASSERT_NO_FATAL_FAILURE(searchFor(picker));
    saveScreenshot(window(), QStringLiteral("e2e-place-search-%1").arg(device()));
    EXPECT_TRUE(UIAccessibilityAudit::problems(window()).isEmpty())
        << qPrintable(UIAccessibilityAudit::report(window()));

    tap(picker->addressTable()->cellForRowAtIndexPath(IndexPath(0, 0)));
    EXPECT_EQ(picker->searchSelectedRow(), std::optional<int>(0));
    ASSERT_TRUE(picker->doneButton()->isEnabled());
    EXPECT_EQ(picker->searchBar()->text(), kWords) << "the words stay as the list shows the pick";
    tap(picker->doneButton());
    ASSERT_NO_FATAL_FAILURE(expectPlaceSent());
}

TEST_P(PlacePickerWindow, APlaceIsSearchedPickedAndSentFromTheKeyboard) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    RVLocationSearchController* picker = openPicker();
    ASSERT_NE(picker, nullptr);
    QWidget* search = control(QAccessible::Button, QStringLiteral("搜索地点"));
    ASSERT_NE(search, nullptr);
    ASSERT_TRUE(tabTo(search));
    press(Qt::Key_Return);
    settle(0.5);
    expectSearchShown(picker, "after Return on 搜索地点");
    ASSERT_NO_FATAL_FAILURE(searchFor(picker));

    UITableViewCell* first = picker->addressTable()->cellForRowAtIndexPath(IndexPath(0, 0));
    ASSERT_TRUE(tabTo(first)) << "Tab reaches the results";
    press(Qt::Key_Return);
    EXPECT_EQ(picker->searchSelectedRow(), std::optional<int>(0));
    ASSERT_TRUE(picker->doneButton()->isEnabled());
    ASSERT_TRUE(tabTo(picker->doneButton())) << "Tab reaches 确定";
    press(Qt::Key_Return);
    ASSERT_NO_FATAL_FAILURE(expectPlaceSent());
}

// Folding the list away with the words cleared leaves the search; the search bar is back for the
// next one, which works as the first did.
TEST_P(PlacePickerWindow, TheSearchBarComesBackAfterTheListIsFolded) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    RVLocationSearchController* picker = openPicker();
    ASSERT_NE(picker, nullptr);
    tap(control(QAccessible::Button, QStringLiteral("搜索地点")));
    settle(0.5);
    expectSearchShown(picker, "after 搜索地点");
    QWidget* fold = control(QAccessible::Button, QStringLiteral("收起列表"));
    ASSERT_NE(fold, nullptr);
    tap(fold);
    settle(1);
    EXPECT_FALSE(picker->searchViewDisplayed());
    QWidget* search = control(QAccessible::Button, QStringLiteral("搜索地点"));
    ASSERT_NE(search, nullptr) << "搜索地点 is back";
    EXPECT_TRUE(search->isVisible());
    EXPECT_TRUE(textsOnScreen(window()).contains(QStringLiteral("搜索地点")));
    EXPECT_TRUE(picker->addressTable()->cellForRowAtIndexPath(IndexPath(0, 0))->isVisible())
        << "the places nearby show again";
    saveScreenshot(window(), QStringLiteral("e2e-place-folded-%1").arg(device()));

    tap(search);
    settle(0.5);
    expectSearchShown(picker, "after 搜索地点 again");
    ASSERT_NO_FATAL_FAILURE(searchFor(picker));
}

// The list's handle says what it does. Down, the list has it behind its top edge, where a
// finger drags the list up; a screen reader and the keyboard find it as 展开列表, which brings the
// list up over the map (with no search opened). Up, it reads 收起列表 and folds the list back.
TEST_P(PlacePickerWindow, TheHandleUnfoldsAndFoldsTheList) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    RVLocationSearchController* picker = openPicker();
    ASSERT_NE(picker, nullptr);
    const auto listAt = [&] { return double(picker->addressTable()->y()); };
    ASSERT_EQ(listAt(), picker->bottomOriginY());
    EXPECT_EQ(control(QAccessible::Button, QStringLiteral("收起列表")), nullptr)
        << "the list is down already";
    QWidget* handle = control(QAccessible::Button, QStringLiteral("展开列表"));
    ASSERT_NE(handle, nullptr);
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(handle);
    element->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    settle(1);
    EXPECT_EQ(listAt(), picker->topOriginY());
    EXPECT_FALSE(picker->searchViewDisplayed()) << "unfolding is not a search";
    EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("收起列表"));
    saveScreenshot(window(), QStringLiteral("e2e-place-unfolded-%1").arg(device()));

    // Up, the handle shows above the list: a tap folds it, Return from the keyboard unfolds it.
    tap(handle);
    settle(1);
    EXPECT_EQ(listAt(), picker->bottomOriginY());
    EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("展开列表"));
    ASSERT_TRUE(tabTo(handle));
    press(Qt::Key_Return);
    settle(1);
    EXPECT_EQ(listAt(), picker->topOriginY());
    EXPECT_FALSE(picker->searchViewDisplayed());
    EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("收起列表"));
}

// Tab walks the places nearby, each row it comes to whole inside the window, though the list
// below the map shows only its first rows; Return on a place ticks it as a tap does, and a reader
// is told: the row reads selected (and 已选中), the row ticked before no longer, each with an event.
TEST_P(PlacePickerWindow, TabShowsEachPlaceWholeAndReturnTellsWhichIsTicked) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    RVLocationSearchController* picker = openPicker();
    ASSERT_NE(picker, nullptr);
    UITableView* list = picker->addressTable();
    const auto rowOf = [&](QWidget* widget) -> UITableViewCell* {
        for (QWidget* up = widget; up && up != list; up = up->parentWidget()) {
            if (auto* cell = qobject_cast<UITableViewCell*>(up); cell && list->isAncestorOf(cell)) {
                return cell;
            }
        }
        return nullptr;
    };
    QApplication::setActiveWindow(window());
    const int places = int(picker->roundPois().size());
    ASSERT_GE(places, 3);
    QList<int> walked; // the rows, as the list shows them in turn in its few row views
    for (int i = 0; i < 60 && walked.size() < places; ++i) {
        press(Qt::Key_Tab);
        UITableViewCell* row = rowOf(UIKeyboardNavigation::shared().current().widget);
        const std::optional<IndexPath> path = row ? list->indexPathForCell(row) : std::nullopt;
        if (!path || walked.contains(path->row)) {
            continue;
        }
        walked << path->row;
        const QRect at(row->mapTo(window(), QPoint(0, 0)), row->size());
        EXPECT_TRUE(window()->rect().contains(at)) << "row " << path->row << " at " << at.y() << ".."
                                                   << at.bottom() << " in a window of " << window()->height();
    }
    EXPECT_EQ(walked.size(), places) << "Tab did not reach every place";
    saveScreenshot(window(), QStringLiteral("e2e-place-last-row-%1").arg(device()));

    // Back to the second place, which Return ticks.
    list->setContentOffset(QPointF(0, 0));
    settle(0.5);
    UITableViewCell* second = list->cellForRowAtIndexPath(IndexPath(0, 1));
    ASSERT_NE(second, nullptr);
    UIKeyboardNavigation::shared().focus({second, -1});
    settle(0.5);
    UITableViewCell* first = list->cellForRowAtIndexPath(IndexPath(0, 0));
    AccessibleEvents events;
    press(Qt::Key_Return);
    ASSERT_EQ(picker->selectedRow(), 1) << "Return did not tick the place";
    second = list->cellForRowAtIndexPath(IndexPath(0, 1));
    first = list->cellForRowAtIndexPath(IndexPath(0, 0));
    ASSERT_TRUE(first && second);
    QAccessibleInterface* ticked = QAccessible::queryAccessibleInterface(second);
    QAccessibleInterface* before = QAccessible::queryAccessibleInterface(first);
    EXPECT_TRUE(ticked->state().selected);
    EXPECT_TRUE(ticked->text(QAccessible::Name).endsWith(QStringLiteral("已选中")));
    EXPECT_FALSE(before->state().selected);
    EXPECT_FALSE(before->text(QAccessible::Name).contains(QStringLiteral("已选中")));
    EXPECT_GE(events.count(QAccessible::StateChanged, second), 1) << "the tick was not told";
    EXPECT_GE(events.count(QAccessible::StateChanged, first), 1) << "the untick was not told";
    EXPECT_EQ(UIKeyboardNavigation::shared().current().widget, second) << "the focus left the row";
}

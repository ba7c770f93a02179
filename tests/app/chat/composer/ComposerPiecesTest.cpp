/*
 * Tests three separate pieces around the message composer: the quick-menu row and its chips, the
 * jump reminder, and the screen that shows a message enlarged. The first two are built directly as
 * plain widgets. The review screen needs a window, a navigation controller and a registered screen
 * name, so its fixture sets these up anew for each test and runs every case on two device
 * profiles. Screenshots are saved along the way, while the pass or fail comes from the checks.
 */
#include "DeviceProfile.h"
#include "DeviceProfilePrinter.h"
#include "RVChatContentReviewController.h"
#include "RVInputMenuCell.h"
#include "RVInputMenuView.h"
#include "RVMessageDisplayView.h"
#include "RVScreenRegistry.h"
#include "StepSlider.h"
#include "TestSupport.h"
#include "UIAccessibilityAudit.h"
#include "UICollectionView.h"
#include "UIFontCustomFont.h"
#include "UINavigationController.h"
#include "UIWindow.h"
#include "WQATRemindView.h"

#include "Clock.h"

#include <QLabel>
#include <QMenu>
#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

using testing_support::processEvents;
using testing_support::saveScreenshot;

// Quick-menu row.

TEST(InputMenuViewTest, ChipsAreMeasuredForTheStatusTitleAndShowClaimedOrNot) {
    RVInputMenuItem used;
    used.type = RVInputMenuItem::Coupon;
    // For a coupon the status decides the title, so the text set on the next line has no effect.
    used.status = 2;
    used.setTitle(QStringLiteral("ignored"));
    EXPECT_EQ(used.title(), QStringLiteral("已核销"));
    // A copy that differs in its status alone, so the difference in width can come from nothing
    // else.
    RVInputMenuItem claimed = used;
    claimed.status = 1;
    // The chip is measured for the title 已核销, three characters, while the cell draws 已领, two
    // characters, for the same item.
    EXPECT_GT(RVInputMenuView::chipSize(used).width(), RVInputMenuView::chipSize(claimed).width())
        << "a used-up chip is measured one character wider than its text";
    EXPECT_EQ(RVInputMenuView::chipSize(used).height(), 26);

    RVInputMenuCell cell;
    cell.configCell(used);
    EXPECT_EQ(cell.titleLabel()->text(), QStringLiteral("已领"));
    EXPECT_EQ(cell.iconName(), QStringLiteral("icon_chat_input_menu_coupons_get"));
    RVInputMenuItem other;
    other.type = 7;
    // The cell that showed the coupon is used again on purpose: an item of another type must leave
    // the icon name as it was.
    cell.configCell(other);
    EXPECT_EQ(cell.iconName(), QStringLiteral("icon_chat_input_menu_coupons_get"))
        << "another type keeps the chip";

    RVInputMenuView row;
    row.resize(375, 40);
    row.show();
    RVInputMenuItem gift;
    row.configDataList({gift, claimed, used});
    processEvents();
    saveScreenshot(&row, QStringLiteral("composer-quick-menu"));
    // Emptying a filled row is the case of interest, since cells from the first list may still
    // exist.
    row.configDataList({});
    processEvents();
    const QList<RVInputMenuCell*> cells = row.collectionView()->findChildren<RVInputMenuCell*>();
    // Looks at visibility and not at the number of cells, so it holds whether the old cells were
    // deleted or just hidden. An empty list passes as well.
    EXPECT_TRUE(std::none_of(cells.begin(), cells.end(), [](auto* c) { return c->isVisible(); }));
}

// Jump reminder.

TEST(ATRemindViewTest, TheKindFollowsTheTypeAndTheCountIsCappedInASmallerFont) {
    RVContactItem user;
    struct Case {
        quint64 type;
        int num;
        QString text;
        int fontSize;
        bool avatar;
    };
    // Types 1 to 3 have a fixed text and an avatar. Type 0 and the unknown type 9 show the count
    // without one. 1500 is cut to 999 and drops the font from 14 to 13, while 99 stays at 14.
    const Case cases[] = {
        {1, 0, QStringLiteral("@我"), 14, true},          {2, 0, QStringLiteral("全体成员"), 14, true},
        {3, 0, QStringLiteral("回复了我"), 14, true},     {0, 1500, QStringLiteral("999条新消息"), 13, false},
        {9, 99, QStringLiteral("99条新消息"), 14, false},
    };
    for (const Case& c : cases) {
        WQATRemindView view(QRect(0, 0, 120, 40), c.type, user, c.num);
        EXPECT_EQ(view.titleLabel()->text(), c.text);
        EXPECT_EQ(view.titleLabel()->font(), UIFontCustomFont::systemFontOfSize(c.fontSize))
            << c.text.toStdString();
        EXPECT_EQ(view.avatarView() != nullptr, c.avatar);
        view.didClickPan();
        EXPECT_EQ(view.geometry(), QRect(0, 0, 120, 40)) << "a pan does nothing";
    }
    WQATRemindView at(QRect(0, 0, 120, 40), 1, user, 0);
    at.show();
    processEvents();
    saveScreenshot(&at, QStringLiteral("composer-remind-at"));
    WQATRemindView count(QRect(0, 0, 120, 40), 0, user, 12);
    count.show();
    processEvents();
    saveScreenshot(&count, QStringLiteral("composer-remind-count"));
}

// Review screen.

namespace {

class ReviewScreenTest : public ::testing::TestWithParam<DeviceProfile> {
protected:
    void SetUp() override {
        // The profile is process-wide, so it's set before the window and the screens are made for
        // this device.
        DeviceProfile::setCurrent(GetParam());
        // open() creates the screen by its name, which works only after this registration.
        RVChatContentReviewController::registerScreen();
        m_window = std::make_unique<UIWindow>();
        m_navigation = new UINavigationController(new UIViewController);
        m_window->setRootViewController(m_navigation);
        m_window->makeKeyAndVisible();
        processEvents();
    }
    void TearDown() override {
        // The window goes first, while its own profile is still current. Then iPhoneX is put back,
        // so that later tests don't inherit the device of this one.
        m_window.reset();
        DeviceProfile::setCurrent(DeviceProfile::iPhoneX());
    }
    RVChatContentReviewController* open(const QString& text) {
        auto message = std::make_shared<RVMessageItem>();
        message->content = text;
        auto* screen = qobject_cast<RVChatContentReviewController*>(
            RVScreenRegistry::create(QStringLiteral("RVChatContentReviewController")));
        // The message is handed over before the push, so the screen has its text by the time it is
        // shown.
        screen->setChatMessage(message);
        m_navigation->pushViewController(screen, false);
        // Lets anything timed by the push finish on the virtual clock, and then handles the
        // pending events.
        Clock::advance(1);
        processEvents();
        return screen;
    }
    // Becomes part of the screenshot names, so the two devices don't overwrite each other's
    // pictures.
    [[nodiscard]] QString device() const { return GetParam().screenHeight == 812 ? "iPhoneX" : "iPhone8"; }

    // Members are destroyed in reverse order, so being declared first keeps the virtual clock in
    // place for longer than the window.
    VirtualTimeScope m_time;
    std::unique_ptr<UIWindow> m_window;
    // A QPointer turns null by itself once the controller is deleted, so it can't dangle after the
    // window is reset.
    QPointer<UINavigationController> m_navigation;
};

std::string profileName(const testing::TestParamInfo<DeviceProfile>& info) {
    // gtest requires a unique name for each parameter, so a further device would need a branch of
    // its own here.
    return info.param.screenHeight == 812 ? "iPhoneX" : "iPhone8";
}

} // namespace

TEST_P(ReviewScreenTest, TheSliderPicksOneOfFourSizesAndALongTextIsCapped) {
    RVChatContentReviewController* screen = open(QStringLiteral("你好，这是一条需要放大阅读的消息[微笑]"));
    EXPECT_TRUE(screen->prefersStatusBarHidden());
    EXPECT_TRUE(m_navigation->isNavigationBarHidden());
    EXPECT_EQ(screen->slider()->index(), 1);
    EXPECT_DOUBLE_EQ(screen->fontSize(), 23);
    saveScreenshot(screen->view(), QStringLiteral("composer-review-standard-") + device());
    const int standardHeight = screen->textView()->height();
    screen->slider()->setIndex(3);
    // Calls the handler directly after moving the knob, with the same index, so the slider and the
    // font size agree.
    screen->slideValueChangedHandle(3);
    EXPECT_DOUBLE_EQ(screen->fontSize(), 49);
    EXPECT_GT(screen->textView()->height(), standardHeight) << "49 points re-fits the view";
    saveScreenshot(screen->view(), QStringLiteral("composer-review-largest-") + device());
    EXPECT_EQ(RVChatContentReviewController::fontSizeForIndex(0), 18);
    EXPECT_EQ(RVChatContentReviewController::fontSizeForIndex(2), 28);
    // The sizes for indexes 0 to 3 are 18, 23, 28 and 49, and an index outside them, such as 7,
    // falls back to 18.
    EXPECT_EQ(RVChatContentReviewController::fontSizeForIndex(7), 18);
    EXPECT_EQ(UIAccessibilityAudit::problems(screen->view()).size(), 0)
        << UIAccessibilityAudit::report(screen->view()).toStdString();

    // 3000 characters are far more than fit on the screen, so the height is set by the cap and not
    // by the text.
    RVChatContentReviewController* longOne = open(QString(3000, QChar(0x5b57)));
    const bool home = GetParam().hasBottomInset();
    // A view 812 high with a bottom inset gives 812 - 78 - 80 = 654. Without the inset, 20 is
    // taken off in place of 78.
    EXPECT_EQ(longOne->textView()->height(), longOne->view()->height() - (home ? 34 + 44 : 20) - 80);
}

TEST_P(ReviewScreenTest, ATapClosesAnOpenMenuFirstAndTheScreenNext) {
    RVChatContentReviewController* screen = open(QStringLiteral("abc"));
    EXPECT_TRUE(RVMessageDisplayView::canPerformAction(RVMessageDisplayView::EditAction::SelectAll));
    EXPECT_FALSE(RVMessageDisplayView::canPerformAction(RVMessageDisplayView::EditAction::Other));
    QStringList titles;
    for (QAction* action : screen->textView()->editMenu()->actions()) {
        titles << action->text();
    }
    // Comparing lists fixes the order of the entries as well as their texts.
    EXPECT_EQ(titles, QStringList({"全选", "拷贝", "转发"}));

    // The menu is opened over a real selection, so the first tap has two things to undo.
    screen->textView()->selectAll();
    screen->textView()->showEditMenu(QPoint(5, 5));
    processEvents();
    ASSERT_TRUE(screen->isMenuShow());
    // This tap closes the menu and clears the selection but keeps the screen on top. The next one
    // finds no menu and leaves the screen.
    screen->tapHandle();
    processEvents();
    EXPECT_FALSE(screen->isMenuShow());
    EXPECT_FALSE(screen->textView()->textCursor().hasSelection());
    EXPECT_EQ(m_navigation->topViewController(), screen);
    screen->tapHandle();
    processEvents();
    EXPECT_NE(m_navigation->topViewController(), screen);
}

TEST_P(ReviewScreenTest, ForwardingMakesTheSelectionTheMessagesContent) {
    RVChatContentReviewController* screen = open(QStringLiteral("hello world"));
    QTextCursor cursor = screen->textView()->textCursor();
    // The anchor goes to 6 and the cursor to 11, which selects "world" out of "hello world".
    cursor.setPosition(6);
    cursor.setPosition(11, QTextCursor::KeepAnchor);
    screen->textView()->setTextCursor(cursor);
    // Forwarding overwrites the content of the message the screen holds, so afterwards it has the
    // selected part and no longer the full text.
    screen->textView()->forwarding();
    EXPECT_EQ(screen->message().content, QStringLiteral("world"));
}

// Faces, mentions and quotes travel as segments; the screen shows what the bubble shows.
TEST_P(ReviewScreenTest, SegmentContentsShowAsTheBubblesText) {
    struct Case {
        const char* content;
        const char* shown;
    };
    // A segment is a JSON object closed by ".^|", and the text around it stays as it is, spaces
    // included. Type 2 shows its msg in brackets, type 10 shows @ and the name, and type 9, a
    // quote, shows nothing. Text without segments passes through unchanged.
    const Case cases[] = {
        {R"(ab {"msg":"微笑","type":"2"}.^|)", "ab [微笑]"},
        {R"({"type":"10","uid":"20001","name":"小王"}.^| 你看)", "@小王 你看"},
        {R"({"type":"9","uid":"20001","id":"77","time":"1700000000","msg":"原话"}.^|好的)", "好的"},
        {"plain text", "plain text"},
    };
    for (const Case& c : cases) {
        RVChatContentReviewController* screen = open(QString::fromUtf8(c.content));
        EXPECT_EQ(screen->textView()->toPlainText(), QString::fromUtf8(c.shown)) << c.content;
    }
}

// Runs each TEST_P above once per device, with profileName giving the suffix of the test's name.
INSTANTIATE_TEST_SUITE_P(Devices, ReviewScreenTest,
                         testing::Values(DeviceProfile::iPhoneX(), DeviceProfile::iPhone8()), profileName);

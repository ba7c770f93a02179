/*
 * Drives alerts and action sheets through their real widgets: a screen in a window presents them,
 * buttons and background get mouse clicks, and the handlers' records and the screen's presented
 * controller tell what came of it. The fixture's tests run on virtual time, so each one builds its
 * alert, shows it, clicks, and advances the clock before it reads the outcome. The last test
 * stands apart from the fixture: for each text and phone it builds a window of its own and
 * measures the panel, labels and buttons laid out in it.
 */
#include "Clock.h"
#include "DeviceProfile.h"
#include "RecordingController.h"
#include "ScreenChecks.h"
#include "TestSupport.h"
#include "UIAlertController.h"
#include "UIScrollView.h"
#include "UIWindow.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class AlertControllerTest : public ::testing::Test {
protected:
    // The screen logs its own first appearance as well, so the log is emptied last; from here on
    // it holds just what the test itself causes.
    void SetUp() override {
        screen = new RecordingController(QStringLiteral("S"), &log);
        window.setRootViewController(screen);
        window.makeKeyAndVisible();
        log.clear();
    }
    // Presents with animation and then moves the virtual clock on by 1.0, so that callers find the
    // alert settled. A click made before that advance would land in the middle of the
    // presentation.
    void show(UIAlertController* alert) {
        screen->presentViewController(alert, true);
        Clock::advance(1.0);
    }
    // A failed ASSERT_NE leaves this helper only, not the test that called it, so the caller goes
    // on to its own checks, which then fail as well. ASSERT macros also need the helper to return
    // void. The advance after the click gives the dismissal time to end before the caller looks.
    void tapButton(UIAlertController* alert, const std::shared_ptr<UIAlertAction>& action) {
        QAbstractButton* button = alert->buttonForAction(action.get());
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        Clock::advance(1.0);
    }

    // Members are destroyed from the last to the first: the window goes while the log, whose
    // address the screen holds, and the virtual time still exist. Moving the log below the window
    // would turn that round.
    VirtualTimeScope time;
    QStringList log;
    UIWindow window;
    RecordingController* screen = nullptr;
};

TEST_F(AlertControllerTest, AnActionDismissesTheAlertAndThenRunsItsHandler) {
    auto* alert = UIAlertController::alertControllerWithTitle(
        QStringLiteral("提示"), QStringLiteral("确定删除吗？"), UIAlertControllerStyle::Alert);
    QStringList handled;
    auto cancel = UIAlertAction::actionWithTitle(QStringLiteral("取消"), UIAlertActionStyle::Cancel,
                                                 [&](UIAlertAction*) { handled << "cancel"; });
    // This handler checks the order from the inside: when it runs, the screen must already have
    // nothing presented. A check after the tap could not tell whether the dismissal or the handler
    // came first.
    auto remove = UIAlertAction::actionWithTitle(QStringLiteral("删除"), UIAlertActionStyle::Destructive,
                                                 [&](UIAlertAction* action) {
                                                     handled << action->title();
                                                     EXPECT_EQ(screen->presentedViewController(), nullptr)
                                                         << "the alert has gone before the handler runs";
                                                 });
    // The destructive action is added first, yet the cancel button is expected on the left, so the
    // place follows from the action's style and not from the order of adding.
    alert->addAction(remove);
    alert->addAction(cancel);
    show(alert);
    EXPECT_EQ(log, QStringList()) << "the screen stays on screen under the alert";
    EXPECT_LT(alert->buttonForAction(cancel.get())->x(), alert->buttonForAction(remove.get())->x())
        << "of two actions the cancel one is on the left";
    testing_support::saveScreenshot(&window, QStringLiteral("kit-core-alert"));

    tapButton(alert, remove);
    // One entry means that the handler ran once and that the cancel handler, which would have
    // added "cancel", did not run.
    EXPECT_EQ(handled, QStringList({"删除"}));
    EXPECT_EQ(screen->presentedViewController(), nullptr);
}

TEST_F(AlertControllerTest, TextFieldsKeepWhatTheUserTyped) {
    auto* alert = UIAlertController::alertControllerWithTitle(QStringLiteral("修改备注"), QString(),
                                                              UIAlertControllerStyle::Alert);
    alert->addTextField([](QLineEdit* field) { field->setPlaceholderText(QStringLiteral("请输入备注")); });
    QString typed;
    // The handler reads the field through the alert after the alert has been dismissed, so the
    // alert and its text fields have to outlive the handler's run.
    alert->addAction(
        UIAlertAction::actionWithTitle(QStringLiteral("确定"), UIAlertActionStyle::Default,
                                       [&](UIAlertAction*) { typed = alert->textFields().first()->text(); }));
    QPointer<UIAlertController> guard(alert);
    show(alert);
    ASSERT_EQ(alert->textFields().size(), 1);
    QLineEdit* field = alert->textFields().first();
    EXPECT_TRUE(field->isVisible());
    // The click goes in as a real mouse event and the focus is checked apart from the typing,
    // because keyClicks() sends its keys straight to the widget it is given and would fill the
    // field without focus too.
    QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
    Clock::advance(0.5);
    EXPECT_TRUE(field->hasFocus()) << "a tap on the field, above the buttons, gives it the keys";
    QTest::keyClicks(field, QStringLiteral("lanxu"));
    // The action was made inside the addAction() call, so the test gets it back from the alert's
    // own list.
    tapButton(alert, alert->actions().first());
    EXPECT_EQ(typed, QStringLiteral("lanxu"));
}

TEST_F(AlertControllerTest, ActionSheetPutsCancelApartAndABackgroundTapCancels) {
    auto* sheet = UIAlertController::alertControllerWithTitle(QString(), QString(),
                                                              UIAlertControllerStyle::ActionSheet);
    QStringList handled;
    // One handler serves all four actions and notes the title, so a wrong action shows up by name.
    // The two cancel actions have different titles for the same reason.
    auto record = [&](UIAlertAction* action) { handled << action->title(); };
    auto camera = UIAlertAction::actionWithTitle(QStringLiteral("拍照"), UIAlertActionStyle::Default, record);
    auto album =
        UIAlertAction::actionWithTitle(QStringLiteral("从相册选择"), UIAlertActionStyle::Default, record);
    auto cancel = UIAlertAction::actionWithTitle(QStringLiteral("取消"), UIAlertActionStyle::Cancel, record);
    // Cancel is added before the others but must still end up below them, which the position check
    // on the shown sheet relies on.
    sheet->addAction(cancel);
    sheet->addAction(camera);
    sheet->addAction(album);
    sheet->addAction(
        UIAlertAction::actionWithTitle(QStringLiteral("再取消"), UIAlertActionStyle::Cancel, record));
    EXPECT_EQ(sheet->actions().size(), 3) << "a second cancel action is refused";
    show(sheet);
    testing_support::saveScreenshot(&window, QStringLiteral("kit-core-action-sheet"));
    QAbstractButton* cancelButton = sheet->buttonForAction(cancel.get());
    QAbstractButton* albumButton = sheet->buttonForAction(album.get());
    // Positions are mapped to the window before they are compared, since y() alone counts from
    // each button's own parent and the two need not share one.
    EXPECT_GT(cancelButton->mapTo(&window, QPoint()).y(), albumButton->mapTo(&window, QPoint()).y());
    // The lower edge of the cancel button has to be less than 34 + 20 = 54 pixels from the
    // window's bottom.
    EXPECT_GT(cancelButton->mapTo(&window, QPoint()).y() + cancelButton->height(), window.height() - 34 - 20)
        << "the sheet sits at the bottom, above the home indicator";

    // The point (100, 100) lies on the sheet's view above its buttons. The tap must act like the
    // cancel button: it dismisses the sheet and runs the cancel handler once.
    QTest::mouseClick(sheet->view(), Qt::LeftButton, {}, QPoint(100, 100));
    Clock::advance(1.0);
    EXPECT_EQ(handled, QStringList({"取消"}));
    EXPECT_EQ(screen->presentedViewController(), nullptr);
}

TEST_F(AlertControllerTest, ACustomHeaderGetsTheRoomItAsksForWithinTheEdgeDistance) {
    // The limits give 270 for a header of 200, 275 for one of 275, and 275 again for one of 400,
    // because a screen 375 wide less 50 on either side leaves 275.
    for (const int headerWidth : {200, 275, 400}) {
        SCOPED_TRACE(headerWidth);
        auto* alert =
            UIAlertController::alertControllerWithTitle(QString(), QString(), UIAlertControllerStyle::Alert);
        auto* header = new QLabel(QStringLiteral("使用语音转文字前请先阅读说明"));
        header->setFixedWidth(headerWidth);
        alert->setHeaderView(header);
        alert->setMinimumEdgeDistance(50);
        alert->addAction(
            UIAlertAction::actionWithTitle(QStringLiteral("知道了"), UIAlertActionStyle::Default));
        show(alert);
        QWidget* panel = alert->view()->findChild<QWidget*>(QStringLiteral("alertPanel"));
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->width(), std::clamp(headerWidth, 270, 375 - 100));
        // The header of 400 is left out: its width is fixed, so it stays wider than the 275 the
        // panel may take.
        if (headerWidth <= 275) {
            EXPECT_LE(header->width(), panel->width()) << "the header fits";
        }
        // Dismissed without animation, so that the same screen is free to present the next alert
        // straight away.
        alert->dismissViewController(false);
    }
}

TEST_F(AlertControllerTest, DisabledActionsAndBackgroundTapsOnAnAlertDoNothing) {
    auto* alert = UIAlertController::alertControllerWithTitle(QStringLiteral("提示"), QString(),
                                                              UIAlertControllerStyle::Alert);
    int runs = 0;
    auto ok = UIAlertAction::actionWithTitle(QStringLiteral("确定"), UIAlertActionStyle::Default,
                                             [&](UIAlertAction*) { ++runs; });
    alert->addAction(ok);
    show(alert);
    // Disabled while the alert is already up: the change has to reach the existing button, not
    // just a button made later.
    ok->setEnabled(false);
    EXPECT_FALSE(alert->buttonForAction(ok.get())->isEnabled());
    // The direct call goes round the button, so the action's own enabled state has to stop it. The
    // background click then shows that an alert, unlike a sheet, does not close from outside its
    // panel.
    alert->triggerAction(ok);
    QTest::mouseClick(alert->view(), Qt::LeftButton, {}, QPoint(10, 10));
    Clock::advance(1.0);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(screen->presentedViewController(), alert);
    ok->setEnabled(true);
    QAbstractButton* button = alert->buttonForAction(ok.get());
    // Both clicks come before the clock moves, so the second one meets an alert that is still on
    // its way out. The handler count must stay at 1.
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(button, Qt::LeftButton);
    Clock::advance(1.0);
    EXPECT_EQ(runs, 1) << "a second tap while the alert goes away is ignored";
}

// The longest texts the client gives alerts and sheets, on both phones: the title and message wrap
// at the panel's width and the panel takes the height they wrap to (the full-home title, once cut
// to "存储空间不足，部分消息未能", takes two lines); a text taller than the screen (a scanned
// code's text) scrolls to its end within the panel, whose buttons stay in view.
TEST(AlertTexts, TitleAndMessageShowWholeOnBothPhones) {
    // The sentence has 18 characters, so 55 of them make 990, enough to outgrow either phone's
    // screen.
    const QString scanned = QStringLiteral("扫码得到的一段很长的文字，没有网址。").repeated(55);
    const struct {
        const char* name;
        QString title;
        QString message;
        UIAlertControllerStyle style;
    } cases[] = {
        {"full-home", QStringLiteral("存储空间不足，部分消息未能保存"),
         QStringLiteral("请清理存储空间，未能保存的消息会重新获取"), UIAlertControllerStyle::Alert},
        {"unwritable-home", QStringLiteral("无法保存数据"),
         QStringLiteral("请检查存储空间和应用数据目录的读写权限，否则登录状态和聊天记录都不能保留"),
         UIAlertControllerStyle::Alert},
        {"camera-refused", QStringLiteral("相机被禁用"),
         QStringLiteral("请在iPhone的\"设置-隐私-相机\"中允许澜序通访问你的相机"),
         UIAlertControllerStyle::Alert},
        {"leave-doodle", QStringLiteral("编辑尚未保存，确定要退出吗？"), QString(),
         UIAlertControllerStyle::Alert},
        {"scanned-text", QStringLiteral("扫描结果"), scanned, UIAlertControllerStyle::Alert},
        {"file-sheet", QStringLiteral("二〇二六年第四季度澜序通合作商家结算明细与发票汇总（最终版）.xlsx"),
         QString(), UIAlertControllerStyle::ActionSheet},
    };
    for (const DeviceProfile& device : {DeviceProfile::iPhoneX(), DeviceProfile::iPhone8()}) {
        // The profile is shared by the whole process, so it is set before the window is built and
        // put back after the loops.
        DeviceProfile::setCurrent(device);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(device.screenHeight));
            // Each case gets fresh time, log and window, declared in this order so that the window
            // is destroyed first.
            VirtualTimeScope time;
            QStringList log;
            UIWindow window;
            auto* screen = new RecordingController(QStringLiteral("S"), &log);
            window.setRootViewController(screen);
            window.makeKeyAndVisible();
            auto* alert = UIAlertController::alertControllerWithTitle(c.title, c.message, c.style);
            alert->addAction(
                UIAlertAction::actionWithTitle(QStringLiteral("确定"), UIAlertActionStyle::Default));
            alert->addAction(
                UIAlertAction::actionWithTitle(QStringLiteral("取消"), UIAlertActionStyle::Cancel));
            screen->presentViewController(alert, true);
            Clock::advance(1.0);

            auto* panel = alert->view()->findChild<QWidget*>(QStringLiteral("alertPanel"));
            auto* scroll = alert->view()->findChild<UIScrollView*>(QStringLiteral("alertHeader"));
            ASSERT_NE(panel, nullptr);
            ASSERT_NE(scroll, nullptr);
            // The panel's geometry counts from its parent, so comparing it with the window's
            // rectangle relies on that parent starting at the window's top left corner.
            EXPECT_TRUE(window.rect()
                            .adjusted(0, device.statusBarHeight, 0, -device.homeIndicatorHeight)
                            .contains(panel->geometry()))
                << "the panel is on the screen, clear of its bars";
            const QList<QLabel*> labels = scroll->contentView()->findChildren<QLabel*>();
            // An empty message must not leave an empty label behind: "leave-doodle" and
            // "file-sheet" have a title alone and so one label.
            ASSERT_EQ(labels.size(), c.message.isEmpty() ? 1 : 2);
            for (QLabel* label : labels) {
                // heightForWidth() gives the height the wrapped text needs at the width the label
                // really got; a smaller height would cut lines off.
                EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                    << "cut short: " << label->text().left(20).toStdString();
                EXPECT_FALSE(testing_support::elementsSaying(&window, label->text()).isEmpty())
                    << "a screen reader finds " << label->text().left(20).toStdString();
            }
            EXPECT_EQ(testing_support::clippedTexts(&window), QStringList());
            // Scrolled to its end, the last line of the text is in view.
            scroll->setContentOffset(scroll->maximumContentOffset());
            // The message if there is one, otherwise the title; this relies on the labels being
            // found in the order title, message.
            const QWidget* last = labels.last();
            EXPECT_LE(last->mapTo(scroll, QPoint(0, last->height())).y(), scroll->height())
                << "the text ends in view";
            const bool scrolls = scroll->maximumContentOffset().y() > 0;
            EXPECT_EQ(scrolls, c.message == scanned) << "only a text taller than the screen scrolls";
            for (const auto& action : alert->actions()) {
                const QAbstractButton* button = alert->buttonForAction(action.get());
                ASSERT_NE(button, nullptr);
                EXPECT_TRUE(window.rect().contains(QRect(button->mapTo(&window, QPoint()), button->size())))
                    << action->title().toStdString();
            }
            // The name is a char pointer, so it is compared through std::string; a plain == would
            // compare addresses.
            if (c.name == std::string("full-home")) {
                EXPECT_GE(labels.first()->height(), 2 * labels.first()->fontMetrics().height())
                    << "the title wraps to a second line";
            }
            // Back to the top, so that the screenshot shows the text from its beginning.
            scroll->setContentOffset(QPointF());
            testing_support::saveScreenshot(
                &window, QStringLiteral("kit-core-alert-%1-%2").arg(c.name, DeviceProfile::current().name));
            alert->dismissViewController(false);
        }
    }
    // Other tests count on this phone's size, such as the width of 375 in the header test.
    DeviceProfile::setCurrent(DeviceProfile::iPhoneX());
}

} // namespace

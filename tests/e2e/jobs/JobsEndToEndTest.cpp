// The jobs tab against the platform server: the paged list, a job's detail, a sign-up with
// another phone number through its SMS code, the done page, and the signed-up state after it.
#include "JobsFixture.h"

#include "AppDelegate.h"
#include "Clock.h"
#include "DesktopNotifications.h"
#include "DeviceProfile.h"
#include "PlatformServer.h"
#include "ProgressHUD.h"
#include "RVAccountManager.h"
#include "RVControllerPushHelper.h"
#include "RVCountDownButton.h"
#include "RVFindJobDetailCell.h"
#include "RVFindJobDetailController.h"
#include "RVFindJobDoneController.h"
#include "RVFindJobListController.h"
#include "RVGradientButton.h"
#include "RVTabBarController.h"
#include "RVTextField.h"
#include "RefreshFooter.h"
#include "RefreshHeader.h"
#include "ScreenChecks.h"
#include "ServerContext.h"
#include "SoftKeyboard.h"
#include "TypedText.h"
#include "UIAccessibilityAudit.h"
#include "UIAlertController.h"
#include "UIKeyboardNavigation.h"
#include "UINavigationController.h"
#include "UITableView.h"
#include "UIWindow.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QInputMethodEvent>
#include <QJsonArray>
#include <QLabel>
#include <QTest>

using namespace testing_support;

// Frames in failure messages as a person reads them.
void PrintTo(const QRect& rect, std::ostream* out) {
    *out << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height();
}

namespace {

using Cell = RVFindJobDetailCell;
// The rows of the sign-up form, in order.
using Rows = QList<RVFindJobDetailCell::Kind>;

struct Profile {
    const char* name;
    DeviceProfile device;
};

const Profile kProfiles[] = {{"x", DeviceProfile::iPhoneX()}, {"8", DeviceProfile::iPhone8()}};

// What an input method commits, as Chinese text is typed.
void typeText(QWidget* field, const QString& text) {
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(field, &commit);
}

QStringList pagesAsked(const QJsonArray& requests) {
    QStringList pages;
    for (const QJsonValue& request : requests) {
        pages << request.toObject().value("params").toObject().value("page").toString();
    }
    return pages;
}

} // namespace

// The main roads once per device profile, each with its own server and home.
class JobsOnDevice : public JobsEndToEnd, public ::testing::WithParamInterface<int> {
protected:
    [[nodiscard]] const Profile& profile() const { return kProfiles[GetParam()]; }
};

INSTANTIATE_TEST_SUITE_P(Devices, JobsOnDevice, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string("iPhone") + kProfiles[info.param].name;
                         });

TEST_P(JobsOnDevice, TheListPagesByTwentyAndAsksForEveryPageOnce) {
    VirtualTimeScope time;
    {
        openJobsTab(profile().device);
        ASSERT_TRUE(settle());
        EXPECT_EQ(list()->mParamers().value("page"), "2");
        EXPECT_NE(list()->listTableView()->refreshFooter(), nullptr);
        expectReadable("job list");
        saveScreenshot(delegate->window(), QStringLiteral("jobs-list-%1").arg(profile().name));

        // Scrolling to the end loads the next page early; more scrolling adds no request.
        UITableView* table = list()->listTableView();
        for (int turn = 0; turn < 3; ++turn) {
            table->setContentOffset(table->maximumContentOffset());
        }
        ASSERT_TRUE(advanceUntil([this] { return list()->dataList().size() >= 40; }));
        table->setContentOffset(table->maximumContentOffset());
        ASSERT_TRUE(advanceUntil([this] { return list()->dataList().size() == 45; }));
        table->setContentOffset(table->maximumContentOffset());
        processEvents();
        EXPECT_EQ(table->refreshFooter(), nullptr);
        EXPECT_EQ(list()->mParamers().value("page"), "3");
        saveScreenshot(delegate->window(), QStringLiteral("jobs-list-end-%1").arg(profile().name));

        // A pull-down from the top starts again at the first page and replaces the rows.
        table->setContentOffset(table->minimumContentOffset());
        table->refreshHeader()->beginRefreshing();
        ASSERT_TRUE(advanceUntil([this] { return list()->dataList().size() == 20; }));
        EXPECT_EQ(list()->mParamers().value("page"), "2");
        EXPECT_EQ(pagesAsked(requests("tamrino.job.list")), QStringList({"1", "2", "3", "1"}));
        saveScreenshot(delegate->window(), QStringLiteral("jobs-list-reloaded-%1").arg(profile().name));
    }
}

TEST_P(JobsOnDevice, SigningUpWithAnotherPhoneAsksForTheCodeAndEndsOnTheDonePage) {
    VirtualTimeScope time;
    {
        openJobsTab(profile().device);
        const QString jobId = list()->dataList().at(0).job_id;
        openJob(0);
        EXPECT_EQ(detail()->jobId(), jobId);
        EXPECT_EQ(detail()->dataList(), Rows({Cell::KindName, Cell::KindPhone, Cell::KindAge}));
        EXPECT_EQ(row(1)->inputContent(), "13800000001");
        EXPECT_FALSE(detail()->applyBtn()->isAvailable());
        EXPECT_TRUE(detail()->applyBtn()->isEnabled()) << "a stop that says what is missing";
        EXPECT_EQ(detail()->applyBtn()->missing(), QStringLiteral("请填写姓名、导龄"));
        expectReadable("job detail");
        saveScreenshot(delegate->window(), QStringLiteral("jobs-detail-%1").arg(profile().name));

        typeText(row(0)->contentTextField(), QStringLiteral("张伟"));
        chooseYears(QStringLiteral("1-3年"));
        EXPECT_EQ(row(2)->inputContent(), "1-3年");
        EXPECT_TRUE(detail()->applyBtn()->isAvailable());

        // Another phone adds the code row; the button waits for a code.
        row(1)->contentTextField()->selectAll();
        QTest::keyClicks(row(1)->contentTextField(), QStringLiteral("13912345678"));
        processEvents();
        EXPECT_EQ(detail()->dataList(),
                  Rows({Cell::KindName, Cell::KindPhone, Cell::KindCode, Cell::KindAge}));
        EXPECT_FALSE(detail()->applyBtn()->isAvailable());
        EXPECT_EQ(detail()->applyBtn()->missing(), QStringLiteral("请填写验证码"));
        RVFindJobDetailCell* code = row(2);
        ASSERT_NE(code, nullptr);
        EXPECT_TRUE(code->countBtn()->isEnabled());
        EXPECT_EQ(row(3)->inputContent(), "1-3年");
        EXPECT_TRUE(code->inputContent().isEmpty()) << "the code row is not the years row's old field";
        saveScreenshot(delegate->window(), QStringLiteral("jobs-detail-code-%1").arg(profile().name));

        QTest::mouseClick(code->countBtn(), Qt::LeftButton);
        ASSERT_TRUE(advanceUntil([&] { return code->countBtn()->isCounting(); }));
        EXPECT_FALSE(code->countBtn()->isEnabled());
        const QJsonArray sms = requests("tamrino.job.sendSignupSms");
        ASSERT_EQ(sms.size(), 1);
        EXPECT_EQ(sms[0].toObject().value("params").toObject(),
                  QJsonObject({{"job_id", jobId}, {"phone", "13912345678"}}));
        const QString issued = harness.server().context().signupCodes.newestFor("13912345678");
        ASSERT_EQ(issued.size(), 6);
        QTest::keyClicks(code->contentTextField(), issued);
        EXPECT_TRUE(detail()->applyBtn()->isAvailable());
        saveScreenshot(delegate->window(), QStringLiteral("jobs-detail-filled-%1").arg(profile().name));

        QPointer<RVFindJobDetailController> form = detail();
        QTest::mouseClick(detail()->applyBtn(), Qt::LeftButton);
        ASSERT_TRUE(advanceUntil([this] {
            return qobject_cast<RVFindJobDoneController*>(stack()->topViewController()) != nullptr;
        }));
        ASSERT_TRUE(settle());
        // The done page took the detail's place: going back skips the form.
        EXPECT_EQ(stack()->viewControllers().size(), 2);
        EXPECT_EQ(stack()->viewControllers().at(0), list());
        processEvents();
        EXPECT_TRUE(form.isNull());
        const QJsonArray signups = requests("tamrino.job.signup");
        ASSERT_EQ(signups.size(), 1);
        EXPECT_EQ(signups[0].toObject().value("params").toObject(), QJsonObject({{"job_id", jobId},
                                                                                 {"phone", "13912345678"},
                                                                                 {"name", "张伟"},
                                                                                 {"code", issued},
                                                                                 {"job_age", "2"}}));
        expectReadable("done page");
        saveScreenshot(delegate->window(), QStringLiteral("jobs-done-%1").arg(profile().name));

        auto* done = qobject_cast<RVFindJobDoneController*>(stack()->topViewController());
        QTest::mouseClick(done->doneBtn(), Qt::LeftButton);
        ASSERT_TRUE(advanceUntil([this] { return stack()->viewControllers().size() == 1; }));
        ASSERT_TRUE(settle());

        // The same job again: the sign-up shows, locked, and the button reads "已接单".
        openJob(0);
        EXPECT_TRUE(detail()->detailItem()->me_has_signup);
        EXPECT_EQ(row(0)->inputContent(), "张伟");
        EXPECT_EQ(row(1)->inputContent(), "13912345678");
        EXPECT_EQ(row(2)->inputContent(), "1-3年");
        EXPECT_FALSE(row(0)->contentTextField()->isEnabled());
        EXPECT_FALSE(detail()->applyBtn()->isEnabled());
        EXPECT_EQ(detail()->applyBtn()->title(RVButton::State::Disabled), "已接单");
        EXPECT_EQ(QAccessible::queryAccessibleInterface(detail()->applyBtn())->text(QAccessible::Name),
                  "已接单")
            << "announced as it reads";
        detail()->listTableView()->selectFromUser(IndexPath::forRow(2, 0));
        processEvents();
        EXPECT_EQ(presented(), nullptr);
        saveScreenshot(delegate->window(), QStringLiteral("jobs-detail-signed-up-%1").arg(profile().name));
    }
}

// The code button's count reads well on the white form, and a screen reader hears of it when it
// starts and when it ends, not once a second; asked, it names the second left.
TEST_P(JobsOnDevice, TheCodeCountdownIsReadableAndTellsAScreenReaderOnlyWhenItStartsAndEnds) {
    VirtualTimeScope time;
    openJobsTab(profile().device);
    openJob(0);
    row(1)->contentTextField()->selectAll();
    QTest::keyClicks(row(1)->contentTextField(), QStringLiteral("13912345678"));
    processEvents();
    RVFindJobDetailCell* code = row(2);
    ASSERT_NE(code, nullptr);
    RVCountDownButton* ask = code->countBtn();
    QWidget* window = delegate->window();
    AccessibleEvents events;
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, ask->mapTo(window, ask->rect().center()));
    ASSERT_TRUE(advanceUntil([&] { return ask->isCounting(); }));
    const int started = ask->secondsLeft();
    advanceFor(10.05);
    ASSERT_EQ(ask->secondsLeft(), started - 10);
    const QString left = QStringLiteral("剩余%1秒").arg(ask->secondsLeft());
    EXPECT_EQ(ask->currentTitle().toStdString(), left.toStdString());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(ask)->text(QAccessible::Name).toStdString(),
              left.toStdString());
    EXPECT_EQ(events.count(QAccessible::NameChanged, ask), 1) << "one when it started";
    EXPECT_GE(drawnContrast(ask), 3.0) << "the count is drawn too light to read";
    expectReadable("job detail counting");
    saveScreenshot(window, QStringLiteral("jobs-detail-counting-%1").arg(profile().name));

    ASSERT_TRUE(advanceUntil([&] { return !ask->isCounting(); }, 70, 1.0));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(ask)->text(QAccessible::Name).toStdString(),
              "点击重新获取");
    EXPECT_EQ(events.count(QAccessible::NameChanged, ask), 2) << "and one when it ended";
}

TEST_F(JobsEndToEnd, TheOwnPhoneNeedsNoCodeAndAFailedSignUpKeepsTheForm) {
    VirtualTimeScope time;
    openJobsTab(DeviceProfile::iPhoneX());
    openJob(0);
    typeText(row(0)->contentTextField(), QStringLiteral("李娜"));
    chooseYears(QStringLiteral("5年以上"));

    // Another phone and back: the code row comes and goes, and the button follows it.
    row(1)->contentTextField()->selectAll();
    QTest::keyClicks(row(1)->contentTextField(), QStringLiteral("13912345678"));
    processEvents();
    ASSERT_EQ(detail()->dataList().size(), 4);
    QTest::keyClick(row(1)->contentTextField(), Qt::Key_Backspace);
    processEvents();
    EXPECT_EQ(detail()->dataList().size(), 4);
    EXPECT_FALSE(row(2)->countBtn()->isEnabled());
    row(1)->contentTextField()->selectAll();
    QTest::keyClicks(row(1)->contentTextField(), QStringLiteral("13800000001"));
    processEvents();
    EXPECT_EQ(detail()->dataList(), Rows({Cell::KindName, Cell::KindPhone, Cell::KindAge}));
    EXPECT_TRUE(detail()->applyBtn()->isAvailable());

    // The server refuses once; the form stays as it was and a second submit goes through.
    harness.post("fail", {{"cmd", "tamrino.job.signup"}, {"code", 1}, {"msg", "报名人数已满"}, {"times", 1}});
    QTest::mouseClick(detail()->applyBtn(), Qt::LeftButton);
    ASSERT_TRUE(advanceUntil([this] { return requests("tamrino.job.signup").size() == 1; }));
    advanceFor(0.5);
    ASSERT_NE(detail(), nullptr);
    EXPECT_EQ(row(0)->inputContent(), "李娜");
    saveScreenshot(delegate->window(), "jobs-detail-signup-failed");
    QTest::mouseClick(detail()->applyBtn(), Qt::LeftButton);
    ASSERT_TRUE(advanceUntil(
        [this] { return qobject_cast<RVFindJobDoneController*>(stack()->topViewController()) != nullptr; }));
    const QJsonObject params = requests("tamrino.job.signup").at(1).toObject().value("params").toObject();
    EXPECT_FALSE(params.contains("code"));
    EXPECT_EQ(params.value("phone"), "13800000001");
    EXPECT_EQ(params.value("job_age"), "4");
}

TEST_F(JobsEndToEnd, AClosedJobOpensItsDetailFromItsRowButNotFromItsButton) {
    VirtualTimeScope time;
    openJobsTab(DeviceProfile::iPhoneX());
    int closed = -1;
    for (int i = 0; i < list()->dataList().size() && closed < 0; ++i) {
        closed = list()->dataList().at(i).isOpen() ? -1 : i;
    }
    ASSERT_GE(closed, 0);
    list()->listTableView()->scrollToRowAtIndexPath(IndexPath::forRow(closed, 0),
                                                    UITableViewScrollPosition::Top, false);
    processEvents();
    auto* cell = list()->listTableView()->cellForRowAtIndexPath(IndexPath::forRow(closed, 0));
    ASSERT_NE(cell, nullptr);
    auto* button = cell->findChild<RVGradientButton*>();
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->title(), "已结单");
    QTest::mouseClick(button, Qt::LeftButton);
    processEvents();
    EXPECT_EQ(stack()->viewControllers().size(), 1);
    saveScreenshot(delegate->window(), "jobs-list-closed-job");
    openJob(closed);
    EXPECT_EQ(detail()->jobId(), list()->dataList().at(closed).job_id);
}

// With the keyboard up on the small phone, every field of the form takes the focus from a tap or
// from Tab, and the field being edited shows between the navigation bar and the raised button.
TEST_F(JobsEndToEnd, OnTheSmallPhoneTheFieldsTakeTheFocusAndStayAboveTheRaisedButton) {
    VirtualTimeScope time;
    openJobsTab(DeviceProfile::iPhone8());
    openJob(0);
    QWidget* window = delegate->window();
    QApplication::setActiveWindow(window);
    const auto expectShown = [&](QWidget* field, const char* which) {
        ASSERT_TRUE(advanceUntil([&] { return field->hasFocus(); }, 2)) << which << " has no focus";
        advanceFor(0.5);
        const QRect rect(field->mapTo(window, QPoint(0, 0)), field->size());
        const int buttonTop = detail()->applyBtn()->mapTo(window, QPoint(0, 0)).y();
        EXPECT_LE(rect.bottom() + 1, buttonTop) << which << " lies under the raised button";
        EXPECT_LE(rect.bottom() + 1, SoftKeyboard::shared().frame().top())
            << which << " lies under the keyboard";
        EXPECT_GE(rect.top(), DeviceProfile::current().topBarHeight()) << which;
        const QRect table(detail()->listTableView()->mapTo(window, QPoint(0, 0)),
                          detail()->listTableView()->size());
        EXPECT_LE(table.bottom(), buttonTop) << "the form ends above the button";
    };

    QTest::mouseClick(row(0)->contentTextField(), Qt::LeftButton);
    advanceFor(1);
    ASSERT_TRUE(SoftKeyboard::shared().isVisible());
    expectShown(row(0)->contentTextField(), "姓名");
    typeText(row(0)->contentTextField(), QStringLiteral("张伟"));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    expectShown(row(1)->contentTextField(), "电话");
    saveScreenshot(window, "jobs-detail-keyboard-phone-8");

    // Another phone brings the code row, which a tap focuses while the keyboard stays up.
    row(1)->contentTextField()->selectAll();
    QTest::keyClicks(row(1)->contentTextField(), QStringLiteral("13912345678"));
    advanceFor(0.5);
    ASSERT_EQ(detail()->dataList(), Rows({Cell::KindName, Cell::KindPhone, Cell::KindCode, Cell::KindAge}));
    expectShown(row(1)->contentTextField(), "电话 after the code row came");
    QTest::mouseClick(row(2)->contentTextField(), Qt::LeftButton);
    expectShown(row(2)->contentTextField(), "验证码");
    EXPECT_TRUE(SoftKeyboard::shared().isVisible());
    saveScreenshot(window, "jobs-detail-keyboard-code-8");
    EXPECT_EQ(UIAccessibilityAudit::keyboardReport(window).toStdString(), "");
}

// With the keyboard up after the years sheet, the raised 确认提交 signs up on the first tap.
TEST_P(JobsOnDevice, TheRaisedSubmitActsOnTheFirstTapWithTheKeyboardUp) {
    VirtualTimeScope time;
    openJobsTab(profile().device);
    openJob(0);
    QWidget* window = delegate->window();
    QApplication::setActiveWindow(window);
    typeText(row(0)->contentTextField(), QStringLiteral("张伟"));
    chooseYears(QStringLiteral("1-3年"));
    ASSERT_TRUE(detail()->applyBtn()->isAvailable());
    QTest::mouseClick(row(0)->contentTextField(), Qt::LeftButton);
    advanceFor(1);
    ASSERT_TRUE(SoftKeyboard::shared().isVisible());
    const QRect button(detail()->applyBtn()->mapTo(window, QPoint(0, 0)), detail()->applyBtn()->size());
    ASSERT_LE(button.bottom(), SoftKeyboard::shared().frame().top()) << "the button rides above the keyboard";
    saveScreenshot(window, QStringLiteral("jobs-raised-submit-%1").arg(profile().name));

    // A touch on the window where the button shows, as a finger lands.
    QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, button.center());
    QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, button.center());
    ASSERT_TRUE(advanceUntil([this] { return requests("tamrino.job.signup").size() == 1; }))
        << "the first tap only closed the keyboard";
    ASSERT_TRUE(advanceUntil(
        [this] { return qobject_cast<RVFindJobDoneController*>(stack()->topViewController()) != nullptr; }));
    advanceFor(1);
    EXPECT_FALSE(SoftKeyboard::shared().isVisible());
    EXPECT_EQ(requests("tamrino.job.signup").size(), 1);
}

// 获取验证码 from the keyboard: the code request goes, the focus moves on in the form (not to the
// bar's back button), and the code also arrives as a desktop notification that stays until it
// is closed.
TEST_P(JobsOnDevice, AskingForTheCodeByKeyboardKeepsTheFocusInTheFormAndTheCodeStaysOnTheDesktop) {
    VirtualTimeScope time;
    DesktopNotifications::shared().reset();
    openJobsTab(profile().device);
    openJob(0);
    QWidget* window = delegate->window();
    QApplication::setActiveWindow(window);
    UIKeyboardNavigation::shared().focus({row(0)->contentTextField(), -1});
    typeText(row(0)->contentTextField(), QStringLiteral("张伟"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), row(1)->contentTextField());
    row(1)->contentTextField()->selectAll();
    QTest::keyClicks(row(1)->contentTextField(), QStringLiteral("13912345678"));
    processEvents();
    ASSERT_EQ(detail()->dataList(), Rows({Cell::KindName, Cell::KindPhone, Cell::KindCode, Cell::KindAge}));
    RVFindJobDetailCell* code = row(2);
    for (int i = 0; i < 10 && QApplication::focusWidget() != code->countBtn(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        processEvents();
    }
    ASSERT_EQ(QApplication::focusWidget(), code->countBtn()) << "Tab never reached 获取验证码";
    ScreenReaderAlerts alerts;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(advanceUntil([&] { return code->countBtn()->isCounting(); }));
    processEvents();
    // The code shows whole, on one line, above the keyboard, and a screen reader is told it.
    const QString sent = harness.server().context().signupCodes.newestFor("13912345678");
    ProgressHUD* hud = ProgressHUD::HUDForView(detail()->view());
    ASSERT_NE(hud, nullptr);
    const QLabel* codeLabel = hud->detailsLabel();
    EXPECT_GE(codeLabel->width(), codeLabel->fontMetrics().horizontalAdvance(sent));
    EXPECT_LT(codeLabel->height(), 2 * codeLabel->fontMetrics().lineSpacing());
    if (SoftKeyboard::shared().isVisible()) {
        EXPECT_LE(hud->bezelFrame().translated(hud->mapTo(window, QPoint(0, 0))).bottom(),
                  SoftKeyboard::shared().frame().top());
    }
    EXPECT_TRUE(alerts.said().contains(QStringLiteral("AlertMessage '%1'").arg(sent)))
        << alerts.said().join(" | ").toStdString();
    saveScreenshot(window, QStringLiteral("jobs-code-shown-%1").arg(profile().name));
    advanceFor(0.5);
    EXPECT_EQ(requests("tamrino.job.sendSignupSms").size(), 1);
    // The button is off while it counts down: the focus goes on to the next row, not to the bar.
    const auto focused = [] {
        return UIAccessibilityAudit::label(
            UIKeyboardNavigation::accessibleOf(UIKeyboardNavigation::shared().current()));
    };
    EXPECT_EQ(focused(), QStringLiteral("ListItem '导龄'"));
    saveScreenshot(window, QStringLiteral("jobs-code-asked-by-keyboard-%1").arg(profile().name));

    // Shift+Tab comes back to the code field, where the code is typed; nothing typed was lost.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    processEvents();
    ASSERT_EQ(QApplication::focusWidget(), code->contentTextField()) << focused().toStdString();
    const QString issued = harness.server().context().signupCodes.newestFor("13912345678");
    QTest::keyClicks(code->contentTextField(), issued);
    EXPECT_EQ(row(0)->inputContent(), "张伟");
    EXPECT_EQ(row(1)->inputContent(), "13912345678");
    EXPECT_EQ(stack()->topViewController(), detail());

    const QList<DesktopNotifications::Shown> shown = DesktopNotifications::shared().shown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().body.contains(issued)) << shown.first().body.toStdString();
    EXPECT_EQ(shown.first().lifetime, DesktopNotifications::Lifetime::UntilDismissed);
}

// The part of a view a person sees: its frame in the window, cut by every view it lies in.
QRect shownInWindow(const QWidget* view) {
    const QWidget* window = view->window();
    if (!view->isVisibleTo(window)) {
        return {};
    }
    QRect shown(view->mapTo(window, QPoint(0, 0)), view->size());
    for (const QWidget* outer = view->parentWidget(); outer && outer != window;
         outer = outer->parentWidget()) {
        shown &= QRect(outer->mapTo(window, QPoint(0, 0)), outer->size());
    }
    return shown;
}

// With the keyboard up on the phone field, the raised 确认提交 covers no part of the form: the
// table ends above it, the row being edited and the code row that came with a new phone show
// whole, and a tap on 获取验证码 where it shows asks for a code.
TEST_P(JobsOnDevice, TheRaisedSubmitCoversNoFieldAndTheCodeButtonTakesItsTap) {
    VirtualTimeScope time;
    openJobsTab(profile().device);
    openJob(0);
    QWidget* window = delegate->window();
    QApplication::setActiveWindow(window);
    RVTextField* phone = row(1)->contentTextField();
    QTest::mouseClick(phone, Qt::LeftButton);
    advanceFor(1);
    ASSERT_TRUE(SoftKeyboard::shared().isVisible());
    const auto expectClearOfTheButton = [&](const char* when) {
        const QRect button = shownInWindow(detail()->applyBtn());
        ASSERT_FALSE(button.isEmpty()) << when;
        EXPECT_LE(button.bottom(), SoftKeyboard::shared().frame().top()) << when;
        EXPECT_LT(shownInWindow(detail()->listTableView()).bottom(), button.top())
            << when << ": the form ends above the button";
        for (RVFindJobDetailCell* cell : detail()->listTableView()->findChildren<RVFindJobDetailCell*>()) {
            for (const QWidget* part :
                 {static_cast<QWidget*>(cell), static_cast<QWidget*>(cell->contentTextField()),
                  static_cast<QWidget*>(cell->countBtn())}) {
                EXPECT_FALSE(shownInWindow(part).intersects(button))
                    << when << ": " << qPrintable(cell->nameLabel()->text()) << " "
                    << part->metaObject()->className() << " under the button";
            }
        }
        ASSERT_EQ(QApplication::focusWidget(), phone) << when;
        RVFindJobDetailCell* edited = detail()->phoneCell();
        EXPECT_EQ(shownInWindow(edited), QRect(edited->mapTo(window, QPoint(0, 0)), edited->size()))
            << when << ": the phone row shows whole";
    };
    expectClearOfTheButton("the phone focused");

    phone->selectAll();
    QTest::keyClicks(phone, QStringLiteral("13912345678"));
    advanceFor(1);
    ASSERT_EQ(detail()->dataList(), Rows({Cell::KindName, Cell::KindPhone, Cell::KindCode, Cell::KindAge}));
    expectClearOfTheButton("the code row came");
    saveScreenshot(window, QStringLiteral("jobs-keyboard-code-row-%1").arg(profile().name));

    RVCountDownButton* ask = detail()->codeCell()->countBtn();
    const QRect shown = shownInWindow(ask);
    ASSERT_EQ(shown, QRect(ask->mapTo(window, QPoint(0, 0)), ask->size())) << "获取验证码 shows whole";
    QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, shown.center());
    QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, shown.center());
    ASSERT_TRUE(advanceUntil([this] { return requests("tamrino.job.sendSignupSms").size() == 1; }))
        << "the tap did not ask for a code";
    // The countdown starts on the reply, which may come after the server has recorded the request.
    EXPECT_TRUE(advanceUntil([ask] { return ask->isCounting(); }));
    EXPECT_EQ(requests("tamrino.job.signup").size(), 0);
    saveScreenshot(window, QStringLiteral("jobs-keyboard-code-asked-%1").arg(profile().name));
}

// In a one-line field the soft keyboard's return key reads 完成, not 换行: a tap ends the entry
// and closes the keyboard, the field keeps the focus, and a tap on it brings the keyboard back.
TEST_P(JobsOnDevice, TheNamesReturnKeyEndsTheEntryAndClosesTheKeyboard) {
    VirtualTimeScope time;
    openJobsTab(profile().device);
    openJob(0);
    QApplication::setActiveWindow(delegate->window());
    RVTextField* name = row(0)->contentTextField();
    QTest::mouseClick(name, Qt::LeftButton);
    advanceFor(1);
    ASSERT_TRUE(SoftKeyboard::shared().isVisible());
    EXPECT_EQ(softReturnKeyCaption(), QStringLiteral("完成"));
    for (const char* key : {"z", "w"}) {
        ASSERT_TRUE(tapSoftKey(QString::fromUtf8(key)));
    }
    ASSERT_TRUE(tapSoftKey(QStringLiteral("完成")));
    advanceFor(1);
    EXPECT_EQ(name->text(), QStringLiteral("zw"));
    EXPECT_FALSE(SoftKeyboard::shared().isVisible());
    EXPECT_TRUE(name->hasFocus());
    EXPECT_EQ(stack()->topViewController(), detail());
    saveScreenshot(delegate->window(), QStringLiteral("jobs-name-done-key-%1").arg(profile().name));
    QTest::mouseClick(name, Qt::LeftButton);
    advanceFor(1);
    EXPECT_TRUE(SoftKeyboard::shared().isVisible()) << "a tap on the field did not bring the keyboard back";
}

// Signed up by keyboard alone: 确认提交 ends its own focus as it sends, yet the done page that
// comes with the answer takes the focus on its first stop and a screen reader is told, and 我知道了
// brings the person back to the list with the focus in it.
TEST_P(JobsOnDevice, TheDonePageOfASignUpByKeyboardTakesTheFocus) {
    VirtualTimeScope time;
    openJobsTab(profile().device);
    QWidget* window = delegate->window();
    QApplication::setActiveWindow(window);
    const auto focused = [] {
        return UIAccessibilityAudit::label(
            UIKeyboardNavigation::accessibleOf(UIKeyboardNavigation::shared().current()));
    };
    const auto press = [](Qt::Key key) {
        QTest::keyClick(
            QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow(), key);
        processEvents();
    };
    // Tab until the focused element's label starts so.
    const auto tabTo = [&](const QString& label) {
        for (int i = 0; i < 80 && !focused().startsWith(label); ++i) {
            press(Qt::Key_Tab);
        }
        return focused().startsWith(label);
    };
    const QString jobRow = QStringLiteral("ListItem '%1").arg(list()->dataList().at(0).title);
    ASSERT_TRUE(tabTo(jobRow)) << focused().toStdString();
    press(Qt::Key_Return);
    ASSERT_TRUE(advanceUntil([this] { return detail() && detail()->detailItem().has_value(); }));
    ASSERT_TRUE(settle());
    ASSERT_TRUE(tabTo(QStringLiteral("EditableText '姓名'")));
    typeText(row(0)->contentTextField(), QStringLiteral("张伟"));
    ASSERT_TRUE(tabTo(QStringLiteral("ListItem '导龄'")));
    press(Qt::Key_Return);
    ASSERT_TRUE(advanceUntil([this] {
        auto* sheet = qobject_cast<UIAlertController*>(presented());
        return sheet && !sheet->isBeingPresented();
    }));
    press(Qt::Key_Return);
    ASSERT_TRUE(advanceUntil([this] { return presented() == nullptr; }));
    ASSERT_TRUE(tabTo(QStringLiteral("Button '确认提交'")));

    ScreenReaderFocus reader;
    press(Qt::Key_Return);
    ASSERT_TRUE(advanceUntil(
        [this] { return qobject_cast<RVFindJobDoneController*>(stack()->topViewController()) != nullptr; }));
    ASSERT_TRUE(settle());
    auto* done = qobject_cast<RVFindJobDoneController*>(stack()->topViewController());
    EXPECT_EQ(focused(), "Button '返回'");
    // A screen reader says which page came: the back button carries its title.
    QAccessibleInterface* back = UIKeyboardNavigation::accessibleOf(UIKeyboardNavigation::shared().current());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->text(QAccessible::Description), QStringLiteral("提交成功"));
    EXPECT_TRUE(done->view()->window()->isAncestorOf(QApplication::focusWidget()));
    EXPECT_EQ(reader.visits(), QStringList{"Button '返回'"}) << reader.visits().join(", ").toStdString();
    EXPECT_NE(UIKeyboardNavigation::shared().focusRing(), nullptr);
    saveScreenshot(window, QStringLiteral("jobs-done-by-keyboard-%1").arg(profile().name));

    ASSERT_TRUE(tabTo(QStringLiteral("Button '我知道了'")));
    press(Qt::Key_Return);
    ASSERT_TRUE(advanceUntil([this] { return stack()->viewControllers().size() == 1; }));
    ASSERT_TRUE(settle());
    EXPECT_TRUE(focused().startsWith(jobRow)) << "the focus went to " << focused().toStdString();
    saveScreenshot(window, QStringLiteral("jobs-done-closed-by-keyboard-%1").arg(profile().name));
}

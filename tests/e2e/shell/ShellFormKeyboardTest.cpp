// The forms of 我的 and 找兼职 by keyboard alone, as a screen reader hears them, on both phone
// profiles: 添加收款账户, 提现 and 我要接单 walked by Tab, one focus event per stop and every
// stop on screen; their 确认提交 a stop before the form is complete that says what is missing.
#include "ShellKeyboardFixture.h"

#include "RVBindAliController.h"
#include "RVControllerPushHelper.h"
#include "RVFindJobDetailController.h"
#include "RVFindJobListController.h"
#include "RVGradientButton.h"
#include "RVMineController.h"
#include "RVMineHeadInfoView.h"
#include "RVWithdrawController.h"
#include "ScreenChecks.h"
#include "TestSupport.h"
#include "TypedText.h"
#include "UIAccessibilityAudit.h"
#include "UIKeyboardNavigation.h"
#include "UINavigationController.h"
#include "UITableView.h"
#include "UIWindow.h"

#include <QAccessible>
#include <QApplication>

using namespace testing_support;

class ShellFormKeyboard : public ShellKeyboard {
protected:
    struct Arrival {
        QString label;      // where the focus is, as "Role 'name'"
        QStringList heard;  // the focus events a screen reader was sent on the way
        bool shows = false; // the stop shows whole where the person looks
    };
    // Tab `count` times from where the focus is, each arrival as a screen reader meets it.
    QList<Arrival> tabWalk(int count) {
        QList<Arrival> arrivals;
        for (int i = 0; i < count; ++i) {
            AccessibleEvents events;
            pressKey(Qt::Key_Tab);
            settle(0.6); // a keyboard's slide
            const UIKeyboardNavigation::Target now = UIKeyboardNavigation::shared().current();
            QAccessibleInterface* element = UIKeyboardNavigation::accessibleOf(now);
            arrivals << Arrival{focusedLabel(), events.focused(),
                                element && showsWhole(now.widget, element->rect())};
        }
        return arrivals;
    }
    // Every corner and the middle of the rectangle are the widget's own, not covered by a bar,
    // the phone's keyboard or the window's edge.
    bool showsWhole(QWidget* widget, const QRect& global) const {
        QWidget* window = delegate->window();
        const QRect inner = global.adjusted(2, 2, -2, -2);
        if (!window->rect().contains(QRect(window->mapFromGlobal(inner.topLeft()), inner.size()))) {
            return false;
        }
        for (const QPoint at :
             {inner.topLeft(), inner.topRight(), inner.bottomLeft(), inner.bottomRight(), inner.center()}) {
            QWidget* hit = window->childAt(window->mapFromGlobal(at));
            if (!hit || !(hit == widget || widget->isAncestorOf(hit))) {
                return false;
            }
        }
        return true;
    }
    // From the page's 返回, Tab until the focus comes back to it: one round of the screen.
    QList<Arrival> walkRound(int limit = 30) {
        const QString back = QStringLiteral("Button '返回'");
        EXPECT_TRUE(tabTo(back, false, limit)) << focusedLabel().toStdString();
        settle(0.6);
        QList<Arrival> arrivals;
        while (arrivals.size() < limit && (arrivals.isEmpty() || arrivals.last().label != back)) {
            arrivals += tabWalk(1);
        }
        return arrivals;
    }
    // Each arrival heard once, by what has the focus, and showing whole.
    static void expectEachStopHeardOnceOnScreen(const QList<Arrival>& arrivals) {
        for (const Arrival& arrival : arrivals) {
            EXPECT_EQ(arrival.heard, QStringList{arrival.label}) << said(arrivals);
            EXPECT_TRUE(arrival.shows) << arrival.label.toStdString() << " does not show\n" << said(arrivals);
        }
    }
    static std::string labels(const QList<Arrival>& arrivals) {
        QStringList all;
        for (const Arrival& arrival : arrivals) {
            all << arrival.label;
        }
        return all.join(QStringLiteral(", ")).toStdString();
    }
    // Return on the form's 确认提交, reached by Tab, while the form lacks something: it is said as
    // an alert, nothing is sent by `cmd`, and the focus stays on the button.
    void expectSubmitSaysWhatIsMissing(RVButton* submit, const QString& missing, const QString& cmd) {
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(submit);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->text(QAccessible::Description).toStdString(), missing.toStdString());
        const QString label = UIAccessibilityAudit::label(element);
        ASSERT_TRUE(tabTo(label, false, 30)) << label.toStdString();
        ScreenReaderAlerts alerts;
        pressKey(Qt::Key_Return);
        EXPECT_TRUE(advanceUntil([&] { return !alerts.said().isEmpty(); })) << "nothing was said";
        EXPECT_TRUE(alerts.said().value(0).contains(missing)) << alerts.said().join(", ").toStdString();
        settle(1);
        EXPECT_EQ(requests(cmd).size(), 0);
        EXPECT_EQ(focusedLabel(), label);
    }
    // The screen of that class once the stack shows it, done moving; null when it never does.
    template <class Screen> Screen* shownOn(UINavigationController* stack) {
        Screen* screen = nullptr;
        EXPECT_TRUE(advanceUntil([&] {
            screen = qobject_cast<Screen*>(stack->topViewController());
            return screen && !stack->isTransitioning();
        }));
        return screen;
    }
    // One round of the form from its 返回 meets `stops`, each heard once and on screen; its submit
    // then says what is missing; the form is shot as it stands.
    void expectFormWalkedAndItsSubmitSaysWhatIsMissing(const char* stops, RVButton* submit,
                                                       const QString& missing, const QString& cmd,
                                                       const char* shotName) {
        settle(1);
        const QList<Arrival> round = walkRound();
        EXPECT_EQ(labels(round), stops) << said(round);
        expectEachStopHeardOnceOnScreen(round);
        expectSubmitSaysWhatIsMissing(submit, missing, cmd);
        saveScreenshot(delegate->window(), shot(shotName));
    }
    static std::string said(const QList<Arrival>& arrivals) {
        QStringList lines;
        for (const Arrival& arrival : arrivals) {
            lines << QStringLiteral("%1 heard [%2]%3")
                         .arg(arrival.label, arrival.heard.join(QStringLiteral(" | ")),
                              arrival.shows ? QString() : QStringLiteral(" NOT SHOWN"));
        }
        return lines.join(QLatin1Char('\n')).toStdString();
    }
};

INSTANTIATE_TEST_SUITE_P(Phones, ShellFormKeyboard, ::testing::Values(0, 1), ShellKeyboard::phoneName);

// 添加收款账户 with its form empty: Tab walks 返回, the two fields and 确认提交, each once, heard
// once and on screen (never into the phone keyboard's keys); 确认提交 says what is missing.
TEST_P(ShellFormKeyboard, AddingAnAccountIsWalkedStopByStopAndItsSubmitSaysWhatIsMissing) {
    VirtualTimeScope time;
    UINavigationController* stack = launchOnMineTab();
    ASSERT_NE(stack, nullptr);
    auto* mine = qobject_cast<RVMineController*>(stack->topViewController());
    ASSERT_NE(mine, nullptr);
    mine->headerView()->clickWithdrawBtn();
    auto* bind = shownOn<RVBindAliController>(stack);
    ASSERT_NE(bind, nullptr);
    expectFormWalkedAndItsSubmitSaysWhatIsMissing("EditableText '输入姓名', EditableText '请输入支付宝账号', "
                                                  "Button '确认提交', Button '返回'",
                                                  bind->commitBtn(),
                                                  RVBindAliController::kNoNameNorAccountText,
                                                  RVBindAliController::kInterface, "form-keyboard-bind");
}

// 提现 with its amount empty: the same for the amount, 全部 and 确认提交, with the number pad up
// while the amount has the focus.
TEST_P(ShellFormKeyboard, AWithdrawalIsWalkedStopByStopAndItsSubmitSaysWhatIsMissing) {
    VirtualTimeScope time;
    UINavigationController* stack = launchOnMineTab();
    ASSERT_NE(stack, nullptr);
    auto* mine = qobject_cast<RVMineController*>(stack->topViewController());
    ASSERT_NE(mine, nullptr);
    // The account to pay out to, bound first.
    mine->headerView()->clickWithdrawBtn();
    auto* bind = shownOn<RVBindAliController>(stack);
    ASSERT_NE(bind, nullptr);
    typeCharacters(bind->nameTextField(), QStringLiteral("林晓"));
    typeCharacters(bind->accountTextField(), QStringLiteral("linxiao@example.com"));
    bind->clickCommitBtn();
    ASSERT_TRUE(
        advanceUntil([&] { return stack->topViewController() == mine && !stack->isTransitioning(); }));
    settle(2.5); // the bound message's
    mine->headerView()->clickWithdrawBtn();
    auto* withdraw = shownOn<RVWithdrawController>(stack);
    ASSERT_NE(withdraw, nullptr);
    expectFormWalkedAndItsSubmitSaysWhatIsMissing(
        "EditableText '请输入提现金额', CheckBox '全部', Button '确认提交', Button '返回'",
        withdraw->commitBtn(), RVWithdrawController::kNoAmountText, RVWithdrawController::kInterface,
        "form-keyboard-withdraw");
}

// 我要接单 with its name and years not given: its stops one by one, heard once and on screen,
// and 确认提交 a stop that says what is missing.
TEST_P(ShellFormKeyboard, AJobsSignUpIsWalkedStopByStopAndItsSubmitSaysWhatIsMissing) {
    VirtualTimeScope time;
    UINavigationController* mineStack = launchOnMineTab();
    ASSERT_NE(mineStack, nullptr);
    RVControllerPushHelper::getTargetControllerWithPushInfo(
        QVariantMap{{"page", RVControllerPushHelper::kRouteFindJob}}, {});
    auto* stack = qobject_cast<UINavigationController*>(tabBar()->selectedViewController());
    ASSERT_NE(stack, nullptr);
    RVFindJobListController* list = nullptr;
    ASSERT_TRUE(advanceUntil([&] {
        list = qobject_cast<RVFindJobListController*>(stack->topViewController());
        return list && !list->dataList().isEmpty();
    }));
    list->listTableView()->selectFromUser(IndexPath::forRow(0, 0));
    RVFindJobDetailController* job = nullptr;
    ASSERT_TRUE(advanceUntil([&] {
        job = qobject_cast<RVFindJobDetailController*>(stack->topViewController());
        return job && job->detailItem() && !stack->isTransitioning();
    }));
    expectFormWalkedAndItsSubmitSaysWhatIsMissing(
        "EditableText '姓名', EditableText '电话', ListItem '导龄', "
        "Button '确认提交', Button '返回'",
        job->applyBtn(), QStringLiteral("请填写姓名、导龄"), RVFindJobDetailController::kSignupInterface,
        "form-keyboard-job");
}

// What a screen reader is told as the focus arrives, on both phone profiles, read from the
// accessibility events the client sends: one focus event for the element that takes it, never
// that element lost and gained again; and inside a web page, the link that has the focus, also
// once a link has taken the page elsewhere.
#include "ShellKeyboardFixture.h"

#include "RVPrivacyPolicyAlertController.h"
#include "RVWebViewController.h"
#include "ScreenChecks.h"
#include "TestSupport.h"
#include "UIAccessibilityAudit.h"
#include "UIKeyboardNavigation.h"
#include "UINavigationController.h"
#include "WebContent.h"
#include "WebEngineAccessibility.h"

#include <QAccessible>
#include <QApplication>

#include <memory>
#include <optional>

using namespace testing_support;

class ShellFocusEvents : public ShellKeyboard {};

INSTANTIATE_TEST_SUITE_P(Phones, ShellFocusEvents, ::testing::Values(0, 1), ShellKeyboard::phoneName);

namespace {

// As the client's main does: before the program's first web page, since the engine reads it once.
class WebEngineAccessibilityEnvironment : public ::testing::Environment {
public:
    void SetUp() override { web_engine_accessibility::prepare(); }
};
const auto* const kWebEngineAccessibility =
    ::testing::AddGlobalTestEnvironment(new WebEngineAccessibilityEnvironment);

std::string heard(const AccessibleEvents& events) {
    return events.focused().join(QStringLiteral(", ")).toStdString();
}

} // namespace

// Tab from stop to stop on the 我的 tab, Return on 设置 that pushes its page onto the back
// button, and Escape back to the row: each arrival is one focus event naming where the focus
// came, and nothing else.
TEST_P(ShellFocusEvents, EachArrivalByTabReturnOrEscapeIsOneFocusEvent) {
    VirtualTimeScope time;
    UINavigationController* stack = launchOnMineTab();
    ASSERT_NE(stack, nullptr);
    const QString settings = QStringLiteral("ListItem '设置'");
    ASSERT_TRUE(tabTo(settings, false, 60)) << walk().join(", ").toStdString();
    AccessibleEvents events;
    for (int i = 0; i < 6; ++i) {
        pressKey(Qt::Key_Tab);
        const QString arrived = focusedLabel();
        settle(0.5);
        EXPECT_EQ(heard(events), arrived.toStdString()) << "Tab " << i + 1;
        events.clear();
    }
    ASSERT_TRUE(tabTo(settings, false, 60));
    events.clear();
    pressKey(Qt::Key_Return);
    const QString back = QStringLiteral("Button '返回'");
    ASSERT_TRUE(advanceUntil([&] {
        return stack->viewControllers().size() == 2 && !stack->isTransitioning() && focusedLabel() == back;
    })) << focusedLabel().toStdString();
    settle(1);
    EXPECT_EQ(heard(events), back.toStdString()) << "Return on 设置";
    events.clear();
    pressKey(Qt::Key_Escape);
    ASSERT_TRUE(advanceUntil([&] {
        return stack->viewControllers().size() == 1 && !stack->isTransitioning() &&
               focusedLabel() == settings;
    })) << focusedLabel().toStdString();
    settle(1);
    EXPECT_EQ(heard(events), settings.toStdString()) << "Escape back";
}

// The consent that comes over the window as it is shown and becomes active takes the focus on
// its first button: one focus event for that button.
TEST_P(ShellFocusEvents, ADialogTakingTheFocusIsOneFocusEvent) {
    VirtualTimeScope time;
    AccessibleEvents events;
    RVPrivacyPolicyAlertController* consent = launchToConsent();
    ASSERT_NE(consent, nullptr);
    QApplication::setActiveWindow(delegate->window());
    const QString refuse = QStringLiteral("Button '不同意'");
    ASSERT_TRUE(advanceUntil([&] { return focusedLabel() == refuse; })) << focusedLabel().toStdString();
    settle(1);
    EXPECT_EQ(heard(events), refuse.toStdString());
}

// Tab from the bar into a web page: the last focus event names the page's first link, not the
// page nor the widget that holds it; on out of the page to the bar and Shift+Tab back in, the
// same, the page never named once the focus has left it or passed on. Return on a link that
// takes the page elsewhere: a focus event for what has the focus there.
TEST_P(ShellFocusEvents, AWebPagesFocusedLinkIsWhatTheLastFocusEventNames) {
    VirtualTimeScope time;
    RVWebViewController* page = openAgreementPageByKeyboard();
    ASSERT_NE(page, nullptr);
    const QString bar = QStringLiteral("Button '返回'");
    ASSERT_EQ(focusedLabel(), bar);
    AccessibleEvents events;
    const auto last = [&] { return events.focused().value(events.focused().size() - 1); };
    // Tab or Shift+Tab to the page's element; the last focus event once the page has told of it.
    const auto arriveAt = [&](const char* id, const QString& element, Qt::KeyboardModifiers modifiers) {
        pressKey(Qt::Key_Tab, modifiers);
        EXPECT_TRUE(advanceUntil([&] { return focusedInPage(page) == QLatin1String(id); }, 60, 0.1,
                                 kWebPagePatienceMs))
            << id;
        EXPECT_TRUE(advanceUntil([&] { return last() == element; }, 60, 0.1, kWebPagePatienceMs))
            << id << ": " << heard(events);
        settle(1);
        return last();
    };
    const QString tel = QStringLiteral("Link '客服电话 10086'");
    const QString newWindow = QStringLiteral("Link '帮助中心（新窗口）'");
    EXPECT_EQ(arriveAt("tel", tel, Qt::NoModifier), tel) << heard(events);
    EXPECT_FALSE(events.focused().contains(QStringLiteral("Client ''"))) << heard(events);
    arriveAt("newWindow", newWindow, Qt::NoModifier);
    arriveAt("back", QStringLiteral("Button '返回'"), Qt::NoModifier);
    events.clear();
    pressKey(Qt::Key_Tab);
    ASSERT_TRUE(
        advanceUntil([&] { return focusedLabel() == bar && !page->webView()->widget()->hasFocus(); }));
    settle(1);
    EXPECT_EQ(heard(events), bar.toStdString()) << "out of the page";
    events.clear();
    arriveAt("back", QStringLiteral("Button '返回'"), Qt::ShiftModifier);
    EXPECT_EQ(arriveAt("newWindow", newWindow, Qt::ShiftModifier), newWindow) << heard(events);

    events.clear();
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(advanceUntil([&] { return page->title() == QStringLiteral("帮助中心"); }, 60, 0.1,
                             kWebPagePatienceMs));
    EXPECT_TRUE(advanceUntil([&] { return last() == newWindow; }, 60, 0.1, kWebPagePatienceMs))
        << "after the link: " << heard(events);
    settle(1);
    EXPECT_EQ(heard(events), newWindow.toStdString()) << "after the link";
}

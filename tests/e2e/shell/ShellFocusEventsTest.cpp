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

class ShellFocusEvents : public ShellKeyboard {
protected:
    // Tab (or Shift+Tab) to the page's element `id`: the last focus event once the page has
    // told of `element`.
    QString tabInPage(RVWebViewController* page, const AccessibleEvents& events, const char* id,
                      const QString& element, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
};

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

QString lastHeard(const AccessibleEvents& events) {
    return events.focused().value(events.focused().size() - 1);
}

} // namespace

QString ShellFocusEvents::tabInPage(RVWebViewController* page, const AccessibleEvents& events, const char* id,
                                    const QString& element, Qt::KeyboardModifiers modifiers) {
    pressKey(Qt::Key_Tab, modifiers);
    EXPECT_TRUE(
        advanceUntil([&] { return focusedInPage(page) == QLatin1String(id); }, 60, 0.1, kWebPagePatienceMs))
        << id;
    EXPECT_TRUE(advanceUntil([&] { return lastHeard(events) == element; }, 60, 0.1, kWebPagePatienceMs))
        << id << ": " << heard(events);
    settle(1);
    return lastHeard(events);
}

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
    const auto arriveAt = [&](const char* id, const QString& element, Qt::KeyboardModifiers modifiers) {
        return tabInPage(page, events, id, element, modifiers);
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
    EXPECT_TRUE(advanceUntil([&] { return lastHeard(events) == newWindow; }, 60, 0.1, kWebPagePatienceMs))
        << "after the link: " << heard(events);
    settle(1);
    EXPECT_EQ(heard(events), newWindow.toStdString()) << "after the link";
}

// A link that loads another document: once it has loaded, one focus event, and it names what has
// the focus there (the page itself, by its title, when none of its elements has it).
TEST_P(ShellFocusEvents, ALinkToAnotherDocumentEndsInOneFocusEventForWhatHasTheFocusThere) {
    VirtualTimeScope time;
    RVWebViewController* page = openAgreementPageByKeyboard();
    ASSERT_NE(page, nullptr);
    AccessibleEvents events;
    tabInPage(page, events, "tel", QStringLiteral("Link '客服电话 10086'"));
    tabInPage(page, events, "newWindow", QStringLiteral("Link '帮助中心（新窗口）'"));
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(advanceUntil([&] { return page->title() == QStringLiteral("帮助中心"); }, 60, 0.1,
                             kWebPagePatienceMs));
    tabInPage(page, events, "tel", QStringLiteral("Link '客服电话 10086'"), Qt::ShiftModifier);
    const QString next = QStringLiteral("Link '联系客服'");
    ASSERT_EQ(tabInPage(page, events, "next", next, Qt::ShiftModifier), next) << heard(events);

    events.clear();
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(advanceUntil(
        [&] {
            return page->webView()->url().path() == QStringLiteral("/about/help.htm") &&
                   page->title() == QStringLiteral("联系客服") && page->finishedLoading();
        },
        60, 0.1, kWebPagePatienceMs))
        << page->webView()->url().toString().toStdString();
    QWidget* web = page->webView()->widget();
    const auto readInPage = [&] {
        QAccessibleInterface* focused = QAccessible::queryAccessibleInterface(web)->focusChild();
        return focused ? UIAccessibilityAudit::label(focused) : QString();
    };
    EXPECT_TRUE(advanceUntil([&] { return !events.focused().isEmpty(); }, 60, 0.1, kWebPagePatienceMs))
        << "nothing heard after the link";
    settle(2);
    const QString there = readInPage();
    // The old page's link bears the new page's title as its text: the role tells them apart.
    EXPECT_EQ(there, QStringLiteral("WebDocument '联系客服'"));
    EXPECT_EQ(heard(events), there.toStdString()) << "after the link to another document";
}

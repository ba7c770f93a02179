/*
 * Drives the running app with synthetic key presses and reads back which element holds the focus,
 * so that tests can compare labels. Key presses and focus reading carry the walking helpers, and
 * these carry the helpers that open a screen. A launch helper puts the stored account and consent
 * state in place before launch(), then polls until the screen it wants is there. Failures come
 * back as null, false, -1 or an empty string instead of an assertion, so the calling test has to
 * check the result.
 */
#include "ShellKeyboardFixture.h"

#include "AppDelegate.h"
#include "HvBarrageRandom.h"
#include "RVControllerPushHelper.h"
#include "RVGoodsDetailController.h"
#include "RVHomePageContainerController.h"
#include "RVNavigationController.h"
#include "RVPrivacyPolicyAlertController.h"
#include "RVTabBarController.h"
#include "RVWebViewController.h"
#include "UIAccessibilityAudit.h"
#include "UIKeyboardNavigation.h"
#include "UITableView.h"
#include "UIWindow.h"
#include "WebContent.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>

#include <memory>
#include <optional>

using namespace testing_support;

// Indexed by the test parameter. The short name ends both the screenshot name, such as
// "keyboard-consent-8", and the case name.
const ShellKeyboard::Profile ShellKeyboard::kProfiles[2] = {{"x", DeviceProfile::iPhoneX()},
                                                            {"8", DeviceProfile::iPhone8()}};

void ShellKeyboard::SetUp() {
    m_before = DeviceProfile::current();
    // Set before the base set-up, so that everything the base prepares already sees this phone.
    DeviceProfile::setCurrent(profile().device);
    ShellFixture::SetUp();
}

void ShellKeyboard::TearDown() {
    ShellFixture::TearDown();
    // Restored last: the base is torn down under the profile it was set up with, and later tests
    // in the process do not inherit this one.
    DeviceProfile::setCurrent(m_before);
}

QString ShellKeyboard::shot(const char* what) const {
    return QStringLiteral("keyboard-%1-%2").arg(what, profile().name);
}

QString ShellKeyboard::focusedLabel() {
    return UIAccessibilityAudit::label(
        UIKeyboardNavigation::accessibleOf(UIKeyboardNavigation::shared().current()));
}

void ShellKeyboard::pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    // With no focus widget the key goes to the active window, which is why a window is made active
    // before the first Tab.
    QWidget* receiver =
        QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    QTest::keyClick(receiver, key, modifiers);
    // Handles what the key press queued, so a caller can read the new focus straight away.
    processEvents();
}

void ShellKeyboard::flatten(QAccessibleInterface* element, QStringList& labels, int depth) {
    // An invisible element ends its whole branch: its children are not visited. The depth limit
    // bounds the recursion; the root is depth 0.
    if (!element || !element->isValid() || element->state().invisible || depth > 40) {
        return;
    }
    labels << UIAccessibilityAudit::label(element);
    for (int i = 0; i < element->childCount(); ++i) {
        flatten(element->child(i), labels, depth + 1);
    }
}

bool ShellKeyboard::tabTo(const QString& label, bool backwards, int limit) {
    for (int i = 0; i < limit; ++i) {
        // Checked before pressing, so an element that already has the focus costs no Tab. The
        // check after the loop covers the last press: a limit of 60 means up to 60 presses and 61
        // checks.
        if (focusedLabel() == label) {
            return true;
        }
        pressKey(Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
    }
    return focusedLabel() == label;
}

QStringList ShellKeyboard::walk(int limit) {
    QStringList seen;
    pressKey(Qt::Key_Tab);
    // Targets are compared, not labels, because two stops may read the same. With stops A, B, C
    // and the focus on A, first is B and the result is B, C, A.
    const UIKeyboardNavigation::Target first = UIKeyboardNavigation::shared().current();
    for (int i = 0; i < limit; ++i) {
        seen << focusedLabel();
        pressKey(Qt::Key_Tab);
        if (UIKeyboardNavigation::shared().current() == first) {
            break;
        }
    }
    return seen;
}

int ShellKeyboard::focusedRow(const UITableView* list) {
    auto* cell = qobject_cast<UITableViewCell*>(QApplication::focusWidget());
    // The focus widget must itself be a cell; a control inside one gives -1. Only the row is
    // reported, so row 0 of any section counts as 0.
    const auto path = cell && list ? list->indexPathForCell(cell) : std::nullopt;
    return path ? path->row : -1;
}

bool ShellKeyboard::tabToRow(const UITableView* list, int row, int limit) {
    for (int i = 0; i < limit && focusedRow(list) != row; ++i) {
        pressKey(Qt::Key_Tab);
    }
    return focusedRow(list) == row;
}

RVPrivacyPolicyAlertController* ShellKeyboard::launchToConsent() {
    harness.post("user", {{"uid", kUid}, {"user_type", 2}});
    // The consent is deliberately not stored as agreed here, unlike in the other launch helpers,
    // so that it is presented at start.
    storeSignedInAccount(kUid, 2);
    launch();
    auto* navigation = qobject_cast<RVNavigationController*>(presented());
    auto* consent =
        navigation ? qobject_cast<RVPrivacyPolicyAlertController*>(navigation->topViewController()) : nullptr;
    processEvents();
    return consent;
}

UINavigationController* ShellKeyboard::homeStack() const {
    // value(0) yields null on an empty list and qobject_cast passes null on, so this can be polled
    // while the app is still starting.
    return tabBar() ? qobject_cast<UINavigationController*>(tabBar()->viewControllers().value(0)) : nullptr;
}

RVHomePageContainerController* ShellKeyboard::home() const {
    // Takes the bottom of the stack, not its top, so it still names the home page while a detail
    // covers it.
    return homeStack() ? qobject_cast<RVHomePageContainerController*>(homeStack()->viewControllers().value(0))
                       : nullptr;
}

UINavigationController* ShellKeyboard::launchOnMineTab() {
    storeSignedInAccount();
    agreeToPrivacyPolicy();
    launch();
    if (!tabBar()) {
        return nullptr;
    }
    tabBar()->setSelectedIndex(3);
    settle(1);
    QApplication::setActiveWindow(delegate->window());
    return qobject_cast<UINavigationController*>(tabBar()->selectedViewController());
}

UINavigationController* ShellKeyboard::openSettingsByKeyboard() {
    UINavigationController* stack = launchOnMineTab();
    if (!stack || !tabTo(QStringLiteral("ListItem '设置'"), false, 60)) {
        return nullptr;
    }
    pressKey(Qt::Key_Return);
    // Two controllers are the tab's root and the opened screen. Waiting out the transition hands
    // the caller a stack at rest.
    const bool opened =
        advanceUntil([&] { return stack->viewControllers().size() == 2 && !stack->isTransitioning(); });
    return opened ? stack : nullptr;
}

RVWebViewController* ShellKeyboard::openAgreementPageByKeyboard() {
    UINavigationController* stack = launchOnMineTab();
    if (!stack) {
        return nullptr;
    }
    // The order matters: each row is on the screen that the row before it opened.
    for (const char* row : {"ListItem '设置'", "ListItem '隐私政策'", "ListItem '沃澜奇用户协议'"}) {
        UIViewController* covered = stack->topViewController();
        if (!tabTo(QString::fromUtf8(row), false, 60)) {
            return nullptr;
        }
        pressKey(Qt::Key_Return);
        if (!advanceUntil(
                [&] { return stack->topViewController() != covered && !stack->isTransitioning(); })) {
            return nullptr;
        }
    }
    auto* page = qobject_cast<RVWebViewController*>(stack->topViewController());
    if (!page || !advanceUntil([&] { return page->finishedLoading(); }, 60, 0.1, kWebPagePatienceMs)) {
        return nullptr;
    }
    settle(1);
    return page;
}

QString ShellKeyboard::focusedInPage(RVWebViewController* page) {
    // Shared with the callback, so an answer that comes after the wait has given up still has
    // somewhere to be written.
    auto answer = std::make_shared<std::optional<QVariant>>();
    page->webView()->runJavaScript(
        QStringLiteral("document.activeElement && document.activeElement.id || ''"),
        [answer](const QVariant& value) { *answer = value; });
    testing_support::waitFor([&] { return answer->has_value(); }, testing_support::kWebPagePatienceMs);
    return answer->value_or(QVariant()).toString();
}

bool ShellKeyboard::launchOnHome() {
    storeSignedInAccount();
    agreeToPrivacyPolicy();
    // Seeded before launch, so that draws made during start follow a fixed sequence.
    HvBarrageRandom::seed(7);
    launch();
    return advanceUntil([this] { return home() && home()->categoryList().size() == 5; });
}

QWidget* ShellKeyboard::openGoodsDetailFromARow() {
    if (!launchOnHome()) {
        return nullptr;
    }
    settle(1);
    QApplication::setActiveWindow(delegate->window());
    bool onRow = false;
    for (int i = 0; i < 80 && !onRow; ++i) {
        pressKey(Qt::Key_Tab);
        onRow = focusedLabel().startsWith(QStringLiteral("ListItem '"));
    }
    // Kept before Return moves the focus, so that a test can check that leaving the detail comes
    // back to this same widget.
    QWidget* row = onRow ? QApplication::focusWidget() : nullptr;
    if (!row) {
        return nullptr;
    }
    pressKey(Qt::Key_Return);
    if (!advanceUntil([&] {
            auto* page = qobject_cast<RVGoodsDetailController*>(homeStack()->topViewController());
            // A pushed page is not enough; its item must have been filled in as well.
            return page && !page->detailItem().skuItem.sku_id.isEmpty();
        })) {
        return nullptr;
    }
    settle(1);
    return row;
}

RVGoodsDetailController* ShellKeyboard::openGoodsDetailByRoute() {
    storeSignedInAccount();
    agreeToPrivacyPolicy();
    launch();
    settle(1);
    RVControllerPushHelper::pushControllerWithPushParamer(
        QVariantMap{{"page", "vesk://goods/details"}, {"key1", "301"}});
    RVGoodsDetailController* page = nullptr;
    if (!advanceUntil([&] {
            // Looked up afresh on each poll. After a timeout it may still point to a page with
            // another item, hence the explicit null below.
            page = qobject_cast<RVGoodsDetailController*>(homeStack()->topViewController());
            return page && page->detailItem().skuItem.sku_id == "301";
        })) {
        return nullptr;
    }
    settle(1);
    return page;
}

std::string ShellKeyboard::phoneName(const ::testing::TestParamInfo<int>& info) {
    return std::string("iPhone") + kProfiles[info.param].name;
}

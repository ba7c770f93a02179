/*
 * Drives the client's jobs screens for end-to-end tests: launch, tab, list, detail form, years
 * sheet. openJobsTab has to come first, since the other helpers look up controllers through the
 * selected tab. The lookups run afresh on each call, so a wait can poll them until a screen
 * appears. A failed ASSERT inside a helper returns from that helper only, and the test body
 * carries on unless it checks for fatal failures.
 */
#include "JobsFixture.h"

#include "AppDelegate.h"
#include "RVAccountManager.h"
#include "RVControllerPushHelper.h"
#include "RVFindJobDetailCell.h"
#include "RVFindJobDetailController.h"
#include "RVFindJobListController.h"
#include "RVTabBarController.h"
#include "UIAccessibilityAudit.h"
#include "UIAlertController.h"
#include "UINavigationController.h"
#include "UITableView.h"
#include "UIWindow.h"

#include <QAbstractButton>
#include <QTest>

using namespace testing_support;

void JobsEndToEnd::SetUp() {
    // Saved before the base set-up and restored after the base teardown, because the current
    // profile is global and openJobsTab replaces it.
    m_before = DeviceProfile::current();
    ShellFixture::SetUp();
}

void JobsEndToEnd::TearDown() {
    ShellFixture::TearDown();
    DeviceProfile::setCurrent(m_before);
}

void JobsEndToEnd::openJobsTab(const DeviceProfile& device) {
    DeviceProfile::setCurrent(device);
    launchSignedIn();
    // The account's phone comes with the user info the tab bar asks for at start.
    ASSERT_TRUE(advanceUntil([] {
        const auto account = RVAccountManager::currentAccount();
        return account && account->phone == "13800000001";
    }));
    RVControllerPushHelper::getTargetControllerWithPushInfo(
        QVariantMap{{"page", RVControllerPushHelper::kRouteFindJob}}, {});
    ASSERT_EQ(tabBar()->selectedIndex(), 1);
    // The list may not exist yet on early polls, hence the null check; the wait ends at exactly 20
    // loaded jobs.
    ASSERT_TRUE(advanceUntil([this] { return list() && list()->dataList().size() == 20; }));
}

UINavigationController* JobsEndToEnd::stack() const {
    return qobject_cast<UINavigationController*>(tabBar()->selectedViewController());
}

RVFindJobListController* JobsEndToEnd::list() const {
    // value(0) yields null for an empty stack, and the list is still found here while a detail is
    // pushed over it.
    return stack() ? qobject_cast<RVFindJobListController*>(stack()->viewControllers().value(0)) : nullptr;
}

RVFindJobDetailController* JobsEndToEnd::detail() const {
    return qobject_cast<RVFindJobDetailController*>(stack()->topViewController());
}

bool JobsEndToEnd::settle() {
    return advanceUntil([this] { return !stack()->isTransitioning(); }, 3);
}

void JobsEndToEnd::openJob(int index) {
    list()->listTableView()->selectFromUser(IndexPath::forRow(index, 0));
    ASSERT_TRUE(advanceUntil([this] { return detail() && detail()->detailItem().has_value(); }));
    ASSERT_TRUE(settle());
    // row() may scroll the form and still find no cell, so the first three rows are polled.
    ASSERT_TRUE(advanceUntil([this] { return row(0) && row(1) && row(2); }));
}

RVFindJobDetailCell* JobsEndToEnd::row(int index) const {
    UITableView* table = detail() ? detail()->listTableView() : nullptr;
    if (!table || index >= table->numberOfRowsInSection(0)) {
        return nullptr;
    }
    const IndexPath path = IndexPath::forRow(index, 0);
    // An off-screen row may have no cell, so it is scrolled in without animation and asked for
    // again.
    if (!table->cellForRowAtIndexPath(path)) {
        table->scrollToRowAtIndexPath(path, UITableViewScrollPosition::None, false);
        processEvents();
    }
    return qobject_cast<RVFindJobDetailCell*>(table->cellForRowAtIndexPath(path));
}

void JobsEndToEnd::chooseYears(const QString& title) {
    detail()->listTableView()->selectFromUser(
        IndexPath::forRow(int(detail()->dataList().indexOf(RVFindJobDetailCell::KindAge)), 0));
    ASSERT_TRUE(advanceUntil([this] { return qobject_cast<UIAlertController*>(presented()) != nullptr; }));
    auto* sheet = qobject_cast<UIAlertController*>(presented());
    QAbstractButton* choice = nullptr;
    for (const auto& action : sheet->actions()) {
        // With duplicate titles the last match wins; with none, choice stays null and the
        // assertion stops before the click.
        choice = action->title() == title ? sheet->buttonForAction(action.get()) : choice;
    }
    ASSERT_NE(choice, nullptr);
    QTest::mouseClick(choice, Qt::LeftButton);
    ASSERT_TRUE(advanceUntil([this] { return presented() == nullptr; }));
}

void JobsEndToEnd::expectReadable(const char* screen) {
    EXPECT_EQ(UIAccessibilityAudit::problems(delegate->window()).size(), 0)
        << screen << "\n"
        << qPrintable(UIAccessibilityAudit::report(delegate->window()));
}

/*
 * Drives a settings table from m_dataList, a list of sections that each hold row kinds. The data
 * source answers counts and cells from it, and a tap looks up the same list to push a screen or
 * start logout. Logout puts up a progress HUD and asks the IM client manager to log out; the
 * result comes later through two notifications, whose handlers hide the HUD or show an error. Each
 * of these steps finds the HUD's view through navigationView(), so showing and hiding meet on the
 * same view while the page stays in its navigation stack.
 */
#include "RVSetListController.h"

#include "Log.h"
#include "NotificationCenter.h"
#include "RVAboutController.h"
#include "RVBindInfoController.h"
#include "RVIMClientManager.h"
#include "RVNetworkNotifications.h"
#include "RVPrivacyPolicyController.h"
#include "RVScreenRegistry.h"
#include "RVSetListCell.h"
#include "UINavigationController.h"
#include "UIView.h"
#include "UIViewHUD.h"

#include <QVBoxLayout>

namespace {
constexpr double kErrorDuration = 2.0;
} // namespace

RVSetListController::RVSetListController(QObject* parent) : UIViewController(parent) {}

RVSetListController::~RVSetListController() {
    // The observers added in viewDidLoad() capture this as a raw pointer, so they must be gone
    // before the object is; a late logout result would otherwise call into a destroyed page.
    NotificationCenter::defaultCenter().removeObserver(this);
}

void RVSetListController::viewDidLoad() {
    UIViewController::viewDidLoad();
    setTitle(QStringLiteral("设置"));
    UIView::setBackgroundColor(view(), Qt::white);
    createUI();
    // Rows are addressed by position, so the nesting is the order on screen: (1, 1) is
    // CollectionAccount and (3, 0) is Logout. The list is filled after createUI() has set the data
    // source, hence the reload below.
    m_dataList = {{RVSettingRow::AccountSecurity},
                  {RVSettingRow::Phone, RVSettingRow::CollectionAccount},
                  {RVSettingRow::PrivacyPolicy, RVSettingRow::About},
                  {RVSettingRow::Logout}};
    m_setTableView->reloadData();
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(RVUserDidUDPExistSuccessNotification, this,
                       [this](const Notification&) { didExistAccountFinish(); });
    center.addObserver(RVUserDidUDPExistFailNotification, this,
                       [this](const Notification&) { didExistAccountFail(); });
}

void RVSetListController::createUI() {
    m_setTableView = new UITableView(UITableViewStyle::Plain, view());
    m_setTableView->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    // The estimate equals the real height because the rows do not vary, and the zero header and
    // footer heights let the sections follow each other without a gap.
    m_setTableView->setRowHeight(RVSetListCell::kHeight);
    m_setTableView->setEstimatedRowHeight(RVSetListCell::kHeight);
    m_setTableView->setSectionHeaderHeight(0);
    m_setTableView->setSectionFooterHeight(0);
    m_setTableView->setDataSource(this);
    m_setTableView->setDelegate(this);
    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_setTableView);
}

int RVSetListController::numberOfSectionsInTableView(UITableView*) {
    return int(m_dataList.size());
}

int RVSetListController::numberOfRowsInSection(UITableView*, int section) {
    // A section outside the list counts as empty; the list above gives 1, 2, 2 and 1 rows.
    return section >= 0 && section < m_dataList.size() ? int(m_dataList.at(section).size()) : 0;
}

UITableViewCell* RVSetListController::cellForRowAtIndexPath(UITableView* tableView,
                                                            const IndexPath& indexPath) {
    const QString identifier = QStringLiteral("RVSettingCell");
    // The cast gives null when nothing can be reused and also when the cell is of another class;
    // either way a new one is made under the same identifier.
    auto* cell = qobject_cast<RVSetListCell*>(tableView->dequeueReusableCellWithIdentifier(identifier));
    if (!cell) {
        cell = new RVSetListCell(UITableViewCellStyle::Default, identifier);
    }
    // A reused cell still shows its former row, so it is configured on each pass.
    if (indexPath.section < m_dataList.size() && indexPath.row < m_dataList.at(indexPath.section).size()) {
        cell->configSettingCell(m_dataList.at(indexPath.section).at(indexPath.row));
    }
    return cell;
}

void RVSetListController::didSelectRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    // A path past the end of the list stops here, before at() is asked for an index it does not
    // have.
    if (indexPath.section >= m_dataList.size() || indexPath.row >= m_dataList.at(indexPath.section).size()) {
        return;
    }
    UINavigationController* navigation = navigationController();
    switch (m_dataList.at(indexPath.section).at(indexPath.row)) {
    case RVSettingRow::AccountSecurity:
        // Made by name through the registry, so this code needs no header of that screen.
        pushRegistered(QStringLiteral("RVUserInfoSetController"));
        break;
    case RVSettingRow::CollectionAccount:
        // The navigation controller is tested before the page is created, so no page is made that
        // nobody takes over.
        if (navigation) {
            navigation->pushViewController(new RVBindInfoController(), true);
        }
        break;
    case RVSettingRow::PrivacyPolicy:
        if (navigation) {
            navigation->pushViewController(new RVPrivacyPolicyController(), true);
        }
        break;
    case RVSettingRow::About:
        if (navigation) {
            navigation->pushViewController(new RVAboutController(), true);
        }
        break;
    case RVSettingRow::Logout:
        logout();
        break;
    // The phone row just shows its value: a tap does no more than clear the selection.
    case RVSettingRow::Phone:
        break;
    }
}

void RVSetListController::pushRegistered(const QString& className) {
    UIViewController* controller = RVScreenRegistry::create(className);
    if (!controller) {
        return;
    }
    if (UINavigationController* navigation = navigationController()) {
        navigation->pushViewController(controller, true);
    } else {
        // No navigation controller took the new screen, so it is released here instead of staying
        // behind without an owner.
        UIViewController::releaseIfUnowned(controller);
    }
}

QWidget* RVSetListController::navigationView() const {
    UINavigationController* navigation = navigationController();
    return navigation ? navigation->view() : nullptr;
}

// The HUD goes on the navigation controller's view so that the bar is covered too; the
// outcome comes back as one of the two notifications.
void RVSetListController::logout() {
    // The HUD goes up before the request, so that even an immediate result finds it there. Without
    // a navigation view the logout still goes ahead, just without a HUD.
    if (QWidget* hudView = navigationView()) {
        rv_showKJSMessage(hudView, kExitingText);
    }
    RVIMClientManager::shared().logout();
}

void RVSetListController::didExistAccountFinish() {
    logWarning(QStringLiteral("账号登陆退出_退出成功"));
    if (QWidget* hudView = navigationView()) {
        rv_hideHUD(hudView);
    }
}

void RVSetListController::didExistAccountFail() {
    logWarning(QStringLiteral("账号登陆退出_退出失败"));
    if (QWidget* hudView = navigationView()) {
        rv_showError(hudView, kExitFailedText, kErrorDuration);
    }
}

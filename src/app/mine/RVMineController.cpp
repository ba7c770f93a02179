/*
 * Runs the mine page: a table with the account head on top and a fixed menu below. viewDidLoad
 * builds the views, fills them and then starts listening for profile changes. Appearing, pulling
 * down and a profile notification all go through refreshData, whose reply ends the pull-down and
 * redraws the head. Taps on the head or on a row create a screen and hand it to push, either
 * directly or by class name through RVScreenRegistry.
 */
#include "RVMineController.h"

#include "NotificationCenter.h"
#include "RVAccountManager.h"
#include "RVBindAliController.h"
#include "RVInOutListController.h"
#include "RVMineCell.h"
#include "RVMineEarnContainerController.h"
#include "RVMineHeadInfoView.h"
#include "RVMinePromoteContainerController.h"
#include "RVScreenRegistry.h"
#include "RVWithdrawController.h"
#include "RefreshHeader.h"
#include "UIColorXXKit.h"
#include "UINavigationController.h"
#include "UITableView.h"
#include "UIView.h"
#include "UIViewHUD.h"

#include <QPointer>
#include <QVBoxLayout>

namespace {
constexpr double kNotReadyDuration = 2.0;
} // namespace

RVMineController::RVMineController(QObject* parent) : UIViewController(parent) {
    // Read when the navigation controller takes the page, before its view loads.
    setPrefersNavigationBarHidden(true);
}

RVMineController::~RVMineController() {
    // The observer's closure holds a bare this, so it must be removed before the object is gone.
    NotificationCenter::defaultCenter().removeObserver(this);
}

void RVMineController::viewDidLoad() {
    UIViewController::viewDidLoad();
    UIView::setBackgroundColor(view(), Qt::white);
    createUI();
    // Needs createUI to have run, because it uses the table and the head without checking them.
    initData();
    NotificationCenter::defaultCenter().addObserver(kProfileChangedNotification, this,
                                                    [this](const Notification&) { refreshData(); });
}

void RVMineController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    refreshData();
}

void RVMineController::createUI() {
    m_listTableView = new UITableView(UITableViewStyle::Plain, view());
    m_listTableView->setBackgroundColor(Qt::white);
    m_listTableView->setSeparatorColor(UIColorXXKit::tableViewSeparatorColor());
    m_listTableView->setSeparatorInset(UIEdgeInsets{0, 16, 0, 0});
    m_listTableView->setEstimatedRowHeight(RVMineCell::kHeight);
    // The same constant is used by RVMineCell for its fitting height and for centring the arrow,
    // so the row and its contents agree.
    m_listTableView->setRowHeight(RVMineCell::kHeight);
    m_listTableView->setDataSource(this);
    m_listTableView->setDelegate(this);
    m_listTableView->registerClass<RVMineCell>(QStringLiteral("RVMineCell"));
    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_listTableView);
    // The closure can outlive this controller. The QPointer becomes null when the controller is
    // deleted, and a late pull then does nothing.
    QPointer<RVMineController> guard(this);
    m_listTableView->setRefreshHeader(new RefreshHeader([guard] {
        if (guard) {
            guard->refreshData();
        }
    }));
    m_headerView = new RVMineHeadInfoView();
    m_listTableView->setTableHeaderView(m_headerView);
    wireHeadBlocks();
}

void RVMineController::wireHeadBlocks() {
    QPointer<RVMineController> guard(this);
    m_headerView->setClickUserInfoBlock([guard] {
        if (!guard) {
            return;
        }
        // The account page tells of a new nickname or avatar through its updateUserInfo signal.
        UIViewController* page = guard->pushRegistered(QStringLiteral("RVUserInfoSetController"));
        // The page is known here just as a UIViewController, so the signal is looked up by name at
        // run time. A registered page without it is still shown, but does not update the head.
        if (page && page->metaObject()->indexOfSignal("updateUserInfo()") >= 0) {
            QObject::connect(page, SIGNAL(updateUserInfo()), guard->m_headerView, SLOT(reloadHeadView()));
        }
    });
    m_headerView->setClickWithDrawBlock([guard] {
        if (!guard) {
            return;
        }
        const auto account = RVAccountManager::currentAccount();
        // Withdrawal needs a collection account. A missing account or a collectionType of 0 leads
        // to the binding page instead.
        if (account && account->collectionType != 0) {
            guard->push(new RVWithdrawController());
        } else {
            guard->push(new RVBindAliController());
        }
    });
    m_headerView->setClickEarnViewBlock([guard] {
        if (guard) {
            guard->push(new RVMineEarnContainerController());
        }
    });
    m_headerView->setClickPromoteViewBlock([guard] {
        if (guard) {
            guard->push(new RVMinePromoteContainerController());
        }
    });
}

void RVMineController::initData() {
    // This order is the order on screen, and taps are resolved through the same list. Rows can
    // therefore be moved here without touching didSelectRowAtIndexPath.
    m_dataList = {RVMineRow::InOutList, RVMineRow::IncomeRanking, RVMineRow::Feedback,
                  RVMineRow::TermsAndRules, RVMineRow::Settings};
    m_listTableView->reloadData();
    // Shows what is already known about the account at once; the reply to refreshData redraws it
    // later.
    m_headerView->reloadHeadView();
}

void RVMineController::refreshData() {
    QPointer<RVMineController> guard(this);
    // The result flag is ignored, so the pull-down ends and the head is redrawn whatever the
    // outcome. Otherwise a failed request would leave the header spinning.
    RVAccountManager::reqCurrentUserInfoComplicationBlock([guard](bool) {
        // The view can be torn down (a new root) while this screen waits for the reply.
        if (!guard || !guard->m_listTableView || !guard->m_headerView) {
            return;
        }
        if (RefreshHeader* header = guard->m_listTableView->refreshHeader()) {
            header->endRefreshing();
        }
        guard->m_headerView->reloadHeadView();
    });
}

int RVMineController::numberOfRowsInSection(UITableView*, int) {
    return int(m_dataList.size());
}

UITableViewCell* RVMineController::cellForRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) {
    auto* cell = static_cast<RVMineCell*>(
        tableView->dequeueReusableCellWithIdentifier(QStringLiteral("RVMineCell"), indexPath));
    if (indexPath.row >= 0 && indexPath.row < m_dataList.size()) {
        // The second argument marks the last row: with five entries it is true for row 4.
        cell->configMineCell(m_dataList.at(indexPath.row), indexPath.row == m_dataList.size() - 1);
    }
    return cell;
}

void RVMineController::didSelectRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    if (indexPath.row < 0 || indexPath.row >= m_dataList.size()) {
        return;
    }
    // Without a default branch, a compiler that checks enum switches can point out a new RVMineRow
    // that is not handled here.
    switch (m_dataList.at(indexPath.row)) {
    case RVMineRow::InOutList:
        push(new RVInOutListController());
        break;
    case RVMineRow::Feedback:
        pushRegistered(QStringLiteral("RVFeedbackController"));
        break;
    case RVMineRow::Settings:
        pushRegistered(QStringLiteral("RVSetListController"));
        break;
    case RVMineRow::IncomeRanking:
    case RVMineRow::TermsAndRules:
        rv_showMessageWithGestureEnable(view()->window(), kNotReadyText, kNotReadyDuration);
        break;
    }
}

UIViewController* RVMineController::pushRegistered(const QString& className) {
    // Creating the page by name keeps this code free of its header. An unregistered name gives
    // null, and the tap then has no effect.
    UIViewController* controller = RVScreenRegistry::create(className);
    if (controller) {
        push(controller);
    }
    return controller;
}

void RVMineController::push(UIViewController* controller) {
    if (UINavigationController* navigation = navigationController()) {
        navigation->pushViewController(controller, true);
    } else {
        // Without a navigation controller nobody takes over the new page, so it is handed back for
        // release instead of being leaked.
        UIViewController::releaseIfUnowned(controller);
    }
}

/*
 * Runs the request cycle of a paged list: the view's loading, a pull-down, the footer or a scroll
 * preload calls reqForListData, the pager issues a request, and handleReply matches the reply to
 * it. A good reply goes to the subclass's takeRows first, and the footer, placeholder and table
 * are then updated from the new state. Callbacks hold guarded pointers, because a reply or tap may
 * come after the controller is gone.
 */
#include "RVMinePagedListController.h"

#include "DeviceProfile.h"
#include "RVUdpNetwork.h"
#include "RefreshFooter.h"
#include "RefreshHeader.h"
#include "ScrollPreloading.h"
#include "UITableView.h"
#include "UIViewPlaceholder.h"

#include <QPointer>
#include <QVBoxLayout>

namespace {
constexpr qint64 kEmptyPlaceholder = 1;
constexpr qint64 kFailurePlaceholder = 6;
constexpr double kEstimatedRowHeight = 60;
constexpr int kBelowTopBar = 44;
} // namespace

RVMinePagedListController::RVMinePagedListController(QObject* parent) : UIViewController(parent) {}

UIScrollView* RVMinePagedListController::listScrollView() {
    // The table is created in viewDidLoad, so without this a caller asking early would get null.
    loadViewIfNeeded();
    return m_listTableView;
}

void RVMinePagedListController::viewDidLoad() {
    UIViewController::viewDidLoad();
    // Read once and reused for every page, so a subclass must have its values ready before the
    // view loads.
    m_fixedParamers = fixedParamers();
    m_listTableView = new UITableView(UITableViewStyle::Plain, view());
    m_listTableView->setBackgroundColor(Qt::white);
    m_listTableView->setEstimatedRowHeight(kEstimatedRowHeight);
    m_listTableView->setRowHeight(UITableViewAutomaticDimension);
    m_listTableView->setDataSource(this);
    m_listTableView->setDelegate(this);
    configureTable(m_listTableView);
    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_listTableView);
    QPointer<RVMinePagedListController> guard(this);
    m_listTableView->setRefreshHeader(new RefreshHeader([guard] {
        if (guard) {
            guard->reqForListData(false);
        }
    }));
    reqForListData(false);
}

void RVMinePagedListController::reqForListData(bool isAdd) {
    // A first page can always be started, while the next page is optional: when the pager offers
    // none, nothing is sent.
    const std::optional<RVPagedListLoader::Request> request =
        isAdd ? m_pager.beginNextPage() : std::optional(m_pager.beginFirstPage());
    if (!request) {
        return;
    }
    QPointer<RVMinePagedListController> guard(this);
    RVUdpNetwork::shared().reqWithInterface(
        interfaceName(), m_pager.parameters(m_fixedParamers, *request),
        [guard, sent = *request](unsigned int status, int, const QString& msg, const QVariant& data) {
            if (guard) {
                guard->handleReply(sent, status, msg, data);
            }
        });
}

void RVMinePagedListController::handleReply(const RVPagedListLoader::Request& request, unsigned int status,
                                            const QString& msg, const QVariant& data) {
    // Cleared before the check below, so even an outdated reply allows preloading again. Such a
    // reply changes neither the rows nor the refresh controls.
    ScrollPreloading::setIsScrollPreloading(this, false);
    if (!m_pager.isCurrent(request)) {
        return;
    }
    if (status != 0) {
        m_pager.finish(request, false, 0);
        endRefreshing();
        // Only a failed first page is covered by the placeholder. After a failed later page the
        // loaded rows and the footer stay, so the page can be asked for again.
        if (!request.isAdd) {
            applyPlaceholderFrame();
            QPointer<RVMinePagedListController> guard(this);
            yf_showPlaceholderViewWithType(view(), kFailurePlaceholder, msg, [guard] {
                if (guard) {
                    yf_removePlaceholderView(guard->view());
                    guard->reqForListData(false);
                }
            });
        }
        return;
    }
    // The order matters: takeRows runs first, as an argument, and updates the rows; finish then
    // records their number, and only after that are hasMore and rowCount asked.
    m_pager.finish(request, true, takeRows(data, request.isAdd));
    isShowTableViewFooterView(m_pager.hasMore());
    if (rowCount() == 0) {
        applyPlaceholderFrame();
        yf_showPlaceholderViewWithType(view(), kEmptyPlaceholder, kEmptyText, nullptr);
    } else {
        // Rows have come (a later page, a pull-down): no placeholder stays over them.
        yf_removePlaceholderView(view());
    }
    m_listTableView->reloadData();
}

void RVMinePagedListController::isShowTableViewFooterView(bool show) {
    // Comes before the footer may be removed, and also ends the header's refresh after a
    // successful reply.
    endRefreshing();
    if (!show) {
        m_listTableView->setRefreshFooter(nullptr);
        return;
    }
    // An existing footer is kept, so further pages do not replace it.
    if (!m_listTableView->refreshFooter()) {
        QPointer<RVMinePagedListController> guard(this);
        m_listTableView->setRefreshFooter(new RefreshFooter([guard] {
            if (guard) {
                guard->reqForListData(true);
            }
        }));
    }
}

void RVMinePagedListController::endRefreshing() {
    if (RefreshHeader* header = m_listTableView->refreshHeader()) {
        header->endRefreshing();
    }
    if (RefreshFooter* footer = m_listTableView->refreshFooter()) {
        footer->endRefreshing();
    }
}

void RVMinePagedListController::didMatchPreLoadingState() {
    if (ScrollPreloading::isScrollPreloading(this)) {
        return;
    }
    // Set even when there is no footer or the pager offers no page; later scroll events then
    // return early until a reply clears it.
    ScrollPreloading::setIsScrollPreloading(this, true);
    if (m_listTableView->refreshFooter()) {
        reqForListData(true);
    }
}

void RVMinePagedListController::scrollViewDidScroll(UIScrollView* scrollView) {
    // The next page comes as a person scrolls near the end, not as the focus walks the rows.
    if (!scrollView->isFollowingFocus() &&
        ScrollPreloading::shouldPreload(scrollView->contentSize().height(), scrollView->height(),
                                        scrollView->contentOffset().y())) {
        didMatchPreLoadingState();
    }
}

void RVMinePagedListController::applyPlaceholderFrame() {
    if (view()->height() >= 1) {
        return;
    }
    const DeviceProfile& device = DeviceProfile::current();
    // A screen 667 high with a top bar of 64 gives 667 - 64 - 44 = 559.
    view()->setGeometry(0, 0, device.screenWidth, device.screenHeight - device.topBarHeight() - kBelowTopBar);
}

int RVMinePagedListController::numberOfRowsInSection(UITableView*, int) {
    return rowCount();
}

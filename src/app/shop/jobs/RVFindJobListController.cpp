/*
 * Loads the job list page by page and shows it in a table. Every load goes through
 * reqForListDataWithParamer, which takes a request from the pager and sends it; handleReply gives
 * the result back to the pager before it touches the rows, the refresh controls or the
 * placeholder. Pull-down, a placeholder's retry and the first load ask for page 1, while the
 * footer asks for the next page. Scrolling near the end starts the footer early, held to one run
 * at a time by a flag that handleReply clears.
 */
#include "RVFindJobListController.h"

#include "ConstraintMaker.h"
#include "DeviceProfile.h"
#include "JsonReader.h"
#include "RVFindJobDetailController.h"
#include "RVFindJobListCell.h"
#include "RVPlaceholderView.h"
#include "RVScreenRegistry.h"
#include "RVUdpNetwork.h"
#include "RefreshFooter.h"
#include "RefreshHeader.h"
#include "ScrollPreloading.h"
#include "UIColorXXKit.h"
#include "UINavigationController.h"
#include "UITableView.h"
#include "UIView.h"
#include "UIViewPlaceholder.h"

#include <QJsonArray>
#include <QPointer>

namespace {

constexpr double kEstimatedRowHeight = 60;
constexpr double kBottomInset = 20;

} // namespace

RVFindJobListController::RVFindJobListController(QObject* parent) : UIViewController(parent) {}

void RVFindJobListController::registerScreen() {
    RVScreenRegistry::registerScreen(QStringLiteral("RVFindJobListController"),
                                     [](const QString&) { return new RVFindJobListController(); });
}

void RVFindJobListController::viewDidLoad() {
    setTitle(QStringLiteral("高薪诚聘·活动兼职"));
    createUI();
    // Comes after createUI(), because handleReply drops a reply when there is no table.
    reqForListDataWithParamer(false);
}

void RVFindJobListController::createUI() {
    m_listTableView = new UITableView(UITableViewStyle::Plain, view());
    m_listTableView->setBackgroundColor(UIColorXXKit::commonBackgroundColor());
    m_listTableView->setContentInset(UIEdgeInsets{0, 0, kBottomInset, 0});
    m_listTableView->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    m_listTableView->setEstimatedRowHeight(kEstimatedRowHeight);
    m_listTableView->setRowHeight(UITableViewAutomaticDimension);
    m_listTableView->setTableFooterView(new QWidget());
    m_listTableView->setDataSource(this);
    m_listTableView->setDelegate(this);
    makeConstraints(m_listTableView, [](ConstraintMaker& make) { make.edges().equalToSuperview(); });
    // The header's callback can outlive this controller, so it holds a guarded pointer that turns
    // null on destruction instead of a bare this.
    QPointer<RVFindJobListController> guard(this);
    m_listTableView->setRefreshHeader(new RefreshHeader([guard] {
        if (guard) {
            guard->reloadFirstPage();
        }
    }));
}

void RVFindJobListController::reloadFirstPage() {
    reqForListDataWithParamer(false);
}

// Describes a request without starting one: the pager's state is only read. If nextPage() is 4 and
// no more pages are expected, the result names page 3; qMax keeps it from falling below 1. While
// the first page is loading, it names page 1.
QVariantMap RVFindJobListController::mParamers() const {
    int page = m_pager.nextPage();
    if (m_pager.isLoadingFirstPage()) {
        page = 1;
    } else if (!m_pager.hasMore()) {
        page = qMax(1, page - 1);
    }
    return m_pager.parameters({}, RVPagedListLoader::Request{0, page, false});
}

void RVFindJobListController::reqForListDataWithParamer(bool isAdd) {
    const std::optional<RVPagedListLoader::Request> request =
        isAdd ? m_pager.beginNextPage() : std::optional(m_pager.beginFirstPage());
    // An empty request means the pager has no next page to start now, so nothing is sent.
    if (!request) {
        return;
    }
    QPointer<RVFindJobListController> guard(this);
    // The request is copied into the callback, so the reply can be matched with the request that
    // caused it, even when another has started meanwhile.
    const RVPagedListLoader::Request sent = *request;
    RVUdpNetwork::shared().reqWithInterface(
        kInterface, m_pager.parameters({}, sent),
        [guard, sent](unsigned int status, int, const QString& msg, const QVariant& data) {
            if (guard) {
                guard->handleReply(sent, status, msg, data);
            }
        });
}

void RVFindJobListController::handleReply(const RVPagedListLoader::Request& request, unsigned int status,
                                          const QString& msg, const QVariant& data) {
    if (!m_listTableView) {
        return; // the screen's view was torn down while the request ran
    }
    // A successful reply without a usable "list" ends up as an empty list rather than an error;
    // for page 1 that leads to the "no data" placeholder. A failed reply is not parsed at all.
    const QList<RVFindJobListItem> items =
        status == 0 ? RVFindJobListItem::listFromJson(JsonReader::objectFrom(data)
                                                          .value_or(QJsonObject())
                                                          .value(QStringLiteral("list"))
                                                          .toArray())
                    : QList<RVFindJobListItem>();
    // Has to run before any change below: a reply that has been replaced must not overwrite newer
    // rows, stop the newer request's spinner or clear its preload flag. The size counts only the
    // entries that were objects, as listFromJson skips the rest.
    if (!m_pager.finish(request, status == 0, int(items.size()))) {
        return; // a later request replaced this one
    }
    // Cleared on success and failure alike; otherwise one failed page would block early loading
    // until a later reply got through.
    ScrollPreloading::setIsScrollPreloading(this, false);
    if (status != 0) {
        if (RefreshFooter* footer = m_listTableView->refreshFooter()) {
            footer->endRefreshing();
        }
        if (RefreshHeader* header = m_listTableView->refreshHeader()) {
            header->endRefreshing();
        }
        // Only a failed first page brings up the error placeholder. When a further page fails, the
        // spinners stop and the rows already loaded stay in view. m_dataList is unchanged in both
        // cases.
        if (!request.isAdd) {
            showPlaceholder(RVPlaceholderTypeNetworkError, msg);
        }
        return;
    }
    // Also ends both refresh controls, which is why the success path does not do so itself.
    isShowTableViewFooterView(m_pager.hasMore());
    if (request.isAdd) {
        m_dataList.append(items);
    } else {
        // Page 1 replaces the whole list, so a reload also drops the pages that were appended
        // before it.
        m_dataList = items;
    }
    if (m_dataList.isEmpty()) {
        showPlaceholder(RVPlaceholderTypeNoData, QStringLiteral("暂无数据"));
    } else {
        // Takes away a placeholder left by an earlier failed or empty load, now that there are
        // rows to show.
        yf_removePlaceholderView(view());
    }
    m_listTableView->reloadData();
}

void RVFindJobListController::showPlaceholder(qint64 type, const QString& title) {
    // Comes first, so the view has a usable height before the placeholder is put into it.
    fixFrameBeforePlaceholder();
    QPointer<RVFindJobListController> guard(this);
    yf_showPlaceholderViewWithType(view(), type, title, [guard] {
        if (guard) {
            // The placeholder goes before the retry starts; if the retry fails or finds nothing,
            // handleReply puts up a new one.
            yf_removePlaceholderView(guard->view());
            guard->reloadFirstPage();
        }
    });
}

void RVFindJobListController::fixFrameBeforePlaceholder() {
    // A height of 1 or more means the view has been laid out, and its frame is left alone.
    if (view()->height() >= 1) {
        return;
    }
    const DeviceProfile& device = DeviceProfile::current();
    // The height is worked out from the screen: on a device with a bottom inset and a height of
    // 812 it is 812 - 88 - 44 = 680. Without the inset, 64 is taken off in place of 88.
    const int barHeight = device.hasBottomInset() ? 88 : 64;
    view()->setGeometry(0, 0, device.screenWidth, device.screenHeight - barHeight - 44);
}

void RVFindJobListController::isShowTableViewFooterView(bool show) {
    if (RefreshHeader* header = m_listTableView->refreshHeader()) {
        header->endRefreshing();
    }
    if (RefreshFooter* footer = m_listTableView->refreshFooter()) {
        footer->endRefreshing();
    }
    if (!show) {
        // With the footer gone, neither a pull nor didMatchPreLoadingState can ask for a page past
        // the end.
        m_listTableView->setRefreshFooter(nullptr);
        return;
    }
    // A footer already in place is kept from page to page; a new one is made only for the first
    // page or after a removal.
    if (!m_listTableView->refreshFooter()) {
        QPointer<RVFindJobListController> guard(this);
        m_listTableView->setRefreshFooter(new RefreshFooter([guard] {
            if (guard) {
                guard->reqForListDataWithParamer(true);
            }
        }));
    }
}

void RVFindJobListController::didMatchPreLoadingState() {
    // Scrolling calls this many times near the end of the list; the flag lets the first call
    // through and stops the others until a reply clears it.
    if (ScrollPreloading::isScrollPreloading(this)) {
        return;
    }
    // Set before the footer starts, so a scroll event set off by the footer itself finds the flag
    // already up.
    ScrollPreloading::setIsScrollPreloading(this, true);
    if (m_listTableView->refreshFooter()) {
        // Going through the footer rather than sending the request directly shows its spinner and
        // uses the same path as a manual load.
        m_listTableView->refreshFooter()->beginRefreshing();
    }
}

void RVFindJobListController::scrollViewDidScroll(UIScrollView* scrollView) {
    // The next page comes as a person scrolls near the end, not as the focus walks the rows.
    if (!scrollView->isFollowingFocus() &&
        ScrollPreloading::shouldPreload(scrollView->contentSize().height(), scrollView->height(),
                                        scrollView->contentOffset().y())) {
        didMatchPreLoadingState();
    }
}

int RVFindJobListController::numberOfRowsInSection(UITableView*, int) {
    return int(m_dataList.size());
}

UITableViewCell* RVFindJobListController::cellForRowAtIndexPath(UITableView* tableView,
                                                                const IndexPath& indexPath) {
    // The cast relies on this identifier being used for RVFindJobListCell alone in this table.
    auto* cell = static_cast<RVFindJobListCell*>(
        tableView->dequeueReusableCellWithIdentifier(RVFindJobListCell::kReuseIdentifier));
    if (!cell) {
        cell = new RVFindJobListCell(UITableViewCellStyle::Default, RVFindJobListCell::kReuseIdentifier);
    }
    if (indexPath.row < m_dataList.size()) {
        cell->configList(m_dataList.at(indexPath.row));
    }
    QPointer<RVFindJobListController> guard(this);
    // Set again on each use of the cell. The block gets the cell's own item and not a row number,
    // so a click still opens the job on display after the rows have changed.
    cell->setClickJobBtnBlock([guard](const RVFindJobListItem& item) {
        if (guard) {
            guard->pushDetail(item.job_id);
        }
    });
    return cell;
}

double RVFindJobListController::heightForRowAtIndexPath(UITableView*, const IndexPath&) {
    return UITableViewAutomaticDimension;
}

void RVFindJobListController::didSelectRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    if (indexPath.row < m_dataList.size()) {
        pushDetail(m_dataList.at(indexPath.row).job_id);
    }
}

void RVFindJobListController::pushDetail(const QString& jobId) {
    // Checked before the detail is created, so no screen is allocated that nothing would take
    // over.
    if (!navigationController()) {
        return;
    }
    auto* detail = new RVFindJobDetailController();
    // The id is set before the push, so it is in place when the detail comes up.
    detail->setJobId(jobId);
    navigationController()->pushViewController(detail, true);
}

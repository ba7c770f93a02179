/*
 * Runs the goods list of one category: it loads pages from the network, shows them in a table, and
 * puts up a placeholder while loading, on an empty list and on a failed first page. Pull-down,
 * retry, footer and scrolling all lead to the same request routine. The pager decides whether a
 * request may start and whether its reply still counts, and rows change after an accepted,
 * successful reply. The network, refresh and share callbacks hold a weak pointer and do nothing
 * once the controller is gone.
 */
#include "RVHomePageListController.h"

#include "DeviceProfile.h"
#include "RVGoodsDetailController.h"
#include "RVGoodsShare.h"
#include "RVHomePageListCell.h"
#include "RVPlaceholderView.h"
#include "RVShopPlaceholder.h"
#include "RVUdpNetwork.h"
#include "RefreshFooter.h"
#include "RefreshHeader.h"
#include "ScrollPreloading.h"
#include "UINavigationController.h"
#include "UITableView.h"
#include "UIView.h"
#include "UIViewPlaceholder.h"
#include "YFPlaceholderContainer.h"
#include <QLabel>

#include <QJsonValue>
#include <QPointer>
#include <algorithm>

namespace {

constexpr qint64 kPlaceholderLoading = 0;
constexpr qint64 kPlaceholderNoData = 1;
constexpr int kPlaceholderMargin = 8;

} // namespace

RVHomePageListController::RVHomePageListController(QObject* parent) : UIViewController(parent) {}

RVHomePageListController::~RVHomePageListController() = default;

UIScrollView* RVHomePageListController::listScrollView() {
    // Called for its effect: the table is made in viewDidLoad(), so the view has to load before
    // the pointer is of use.
    view();
    return m_listTableView;
}

void RVHomePageListController::viewDidLoad() {
    UIViewController::viewDidLoad();
    createUI();
    yf_showPlaceholderViewWithType(view(), kPlaceholderLoading, nullptr);
    // The category is read once, here, so it has to be set before the view loads; a later change
    // does not reach the requests.
    m_paramers = {{QStringLiteral("category_id"), m_categoryItem.categoryId},
                  {QStringLiteral("get_adv"), QStringLiteral("1")},
                  {QStringLiteral("sort"), QStringLiteral("0")}};
    reqForListData(false);
}

void RVHomePageListController::createUI() {
    UIView::setBackgroundColor(view(), Qt::white);
    m_listTableView = new UITableView(UITableViewStyle::Plain, view());
    m_listTableView->setBackgroundColor(Qt::white);
    m_listTableView->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    m_listTableView->setDataSource(this);
    m_listTableView->setDelegate(this);
    m_listTableView->setEstimatedRowHeight(60);
    m_listTableView->registerClass<RVHomePageListCell>(RVHomePageListCell::kReuseIdentifier);
    m_listTableView->setGeometry(view()->rect());
    createListHead();
    const QPointer<RVHomePageListController> weak(this);
    m_listTableView->setRefreshHeader(new RefreshHeader([weak] {
        if (weak) {
            weak->willPullDown();
            // Comes before the request, which reads the parameters as it is sent; the other way
            // round, the pull-down would still load the old order.
            weak->setSortParameter(0);
            weak->reqForListData(false);
        }
    }));
}

void RVHomePageListController::viewDidLayoutSubviews() {
    if (m_listTableView) {
        m_listTableView->setGeometry(view()->rect());
    }
}

// Changes the stored parameter and loads nothing; the caller has to ask for the first page
// afterwards.
void RVHomePageListController::setSortParameter(int sort) {
    m_paramers.insert(QStringLiteral("sort"), QString::number(sort));
}

void RVHomePageListController::reqForListData(bool isAdd) {
    std::optional<RVPagedListLoader::Request> request;
    if (isAdd) {
        request = m_pager.beginNextPage();
    } else {
        request = m_pager.beginFirstPage();
    }
    if (!request) {
        // The pager refused to start, so nothing is sent and the rows stay as they are.
        return;
    }
    const QPointer<RVHomePageListController> weak(this);
    // A copy travels with the callback, so the pager can match the reply to the request it belongs
    // to.
    const RVPagedListLoader::Request sent = *request;
    RVUdpNetwork::shared().reqWithInterface(
        QStringLiteral("tamrino.goods.list"), m_pager.parameters(m_paramers, sent),
        [weak, sent](unsigned int status, int, const QString& msg, const QVariant& data) {
            if (weak) {
                weak->handleReply(sent, status, msg, data);
            }
        });
}

// Parses the rows first, because the pager needs their number. finish() stands first in the
// condition, so the pager hears of the reply even if the table is gone. A failed reply counts as
// zero rows.
void RVHomePageListController::handleReply(const RVPagedListLoader::Request& request, unsigned int status,
                                           const QString& msg, const QVariant& data) {
    const QJsonValue reply = status == 0 ? QJsonValue::fromVariant(data) : QJsonValue();
    const QList<RVHomePageListItem> rows =
        status == 0 ? RVHomePageListItem::rowsOfReply(reply) : QList<RVHomePageListItem>();
    // A reply that a pull-down, a retry or a new sort has overtaken shows nothing.
    if (!m_pager.finish(request, status == 0, int(rows.size())) || !m_listTableView) {
        return;
    }
    // Cleared for failures too, so that scrolling can ask for a page again; an overtaken reply
    // returns earlier and leaves the flag alone.
    ScrollPreloading::setIsScrollPreloading(this, false);
    if (status != 0) {
        // A failed next page just ends the refresh controls and keeps rows and footer, so the same
        // page can be asked for again. A failed first page also puts up the retry message, with
        // m_dataList untouched.
        if (m_listTableView->refreshHeader()) {
            m_listTableView->refreshHeader()->endRefreshing();
        }
        if (m_listTableView->refreshFooter()) {
            m_listTableView->refreshFooter()->endRefreshing();
        }
        if (!request.isAdd) {
            // The order matters: the view needs a height before the placeholder goes in, and the
            // placeholder has to exist before it can be shifted.
            applyFrameFixIfNeeded();
            RVShopPlaceholder::showRetry(this, msg, [this] { reqForListData(false); });
            keepPlaceholderOnScreen();
        }
        return;
    }
    // A full page suggests that more may follow: with a page size of 20, 20 rows keep the footer
    // and 19 remove it. If the last page happens to be full, one further request comes back empty
    // and removes it then.
    isShowTableViewFooterView(rows.size() >= m_pager.pageSize());
    if (request.isAdd) {
        m_dataList.append(rows);
    } else {
        m_dataList = rows;
        // Gets the whole reply, not just the rows, and runs once m_dataList already holds the new
        // page.
        didReceiveFirstPage(reply.toObject());
    }
    // Looks at the whole list, not at the new rows, so an empty next page does not cover the rows
    // already shown.
    if (!m_dataList.isEmpty()) {
        yf_removePlaceholderView(view());
    } else {
        applyFrameFixIfNeeded();
        yf_showPlaceholderViewWithType(view(), kPlaceholderNoData, QStringLiteral("暂无数据"), nullptr);
        keepPlaceholderOnScreen();
    }
    // Runs for an empty list as well, to clear the rows of the previous load.
    m_listTableView->reloadData();
}

// Ends both refresh controls whatever the argument, then makes, keeps or removes the footer.
// didMatchPreLoadingState() takes the footer's presence as the sign that another page may exist.
void RVHomePageListController::isShowTableViewFooterView(bool show) {
    if (m_listTableView->refreshHeader()) {
        m_listTableView->refreshHeader()->endRefreshing();
    }
    if (m_listTableView->refreshFooter()) {
        m_listTableView->refreshFooter()->endRefreshing();
    }
    if (!show) {
        m_listTableView->setRefreshFooter(nullptr);
        return;
    }
    if (!m_listTableView->refreshFooter()) {
        const QPointer<RVHomePageListController> weak(this);
        m_listTableView->setRefreshFooter(new RefreshFooter([weak] {
            if (weak) {
                weak->reqForListData(true);
            }
        }));
    }
}

void RVHomePageListController::applyFrameFixIfNeeded() {
    // A view that has not been laid out has no height, and a placeholder in it would have no room.
    // On a screen 844 high with a top bar of 88 it gets 844 - 88 - 44 = 712.
    if (view()->height() >= 1) {
        return;
    }
    const DeviceProfile& device = DeviceProfile::current();
    view()->setGeometry(0, 0, device.screenWidth, device.screenHeight - device.topBarHeight() - 44);
}

void RVHomePageListController::keepPlaceholderOnScreen() {
    // The list starts below the home head, so much of it lies under the tab bar or past the
    // window's bottom: the message is centred in the part that shows.
    YFPlaceholderContainer* container = yf_placeholderContainer(view());
    QWidget* window = view()->window();
    // Without a window, or when the view is the window itself, there is no outer edge to measure
    // against.
    if (!container || !window || window == view()) {
        return;
    }
    const int listBottom = view()->mapTo(window, QPoint(0, view()->height())).y();
    const int shownBottom = window->height() - DeviceProfile::current().bottomBarHeight();
    // With the list's bottom at 1000, a window 844 high and a bottom bar of 83, the shown part
    // ends at 761 and 239 px are hidden. The clamp gives 0 when the list ends above the bar.
    const int hidden = std::clamp(listBottom - shownBottom, 0, view()->height());
    container->setContentEdgeInsets(UIEdgeInsets{0, 0, -double(hidden), 0});
    // Applies the first insets now, because the positions measured below have to include them.
    container->setupConstraints();
    // When that part is shorter than the placeholder, its text and button move up into it and the
    // picture above them is cut instead.
    auto* placeholder = qobject_cast<RVPlaceholderView*>(container->placeHolderView());
    if (!placeholder) {
        return;
    }
    // Picks the lowest part that must stay readable: the button, or the title when the button is
    // hidden. isHidden() reports an explicit hide, so it also answers correctly while the page is
    // not on screen.
    QWidget* last = placeholder->expandBtn()->isHidden() ? static_cast<QWidget*>(placeholder->titleLabel())
                                                         : placeholder->expandBtn();
    // Continuing those numbers, a button that ends at 790 gives 790 + 8 - 761 = 37, so the insets
    // become -37 at the top and -276 at the bottom.
    const int overflow =
        last->mapTo(window, QPoint(0, last->height())).y() + kPlaceholderMargin - shownBottom;
    if (overflow > 0) {
        container->setContentEdgeInsets(UIEdgeInsets{-double(overflow), 0, -double(hidden + overflow), 0});
        container->setupConstraints();
    }
}

void RVHomePageListController::didMatchPreLoadingState() {
    // Scrolling reports many times near the end; the flag lets the first report through and holds
    // the rest back until handleReply() clears it.
    if (ScrollPreloading::isScrollPreloading(this)) {
        return;
    }
    ScrollPreloading::setIsScrollPreloading(this, true);
    if (m_listTableView && m_listTableView->refreshFooter()) {
        reqForListData(true);
    }
}

void RVHomePageListController::reqForShare(const RVHomePageListItem& item) {
    RVGoodsShare::shareGoods(item.skuId, view());
}

int RVHomePageListController::numberOfRowsInSection(UITableView*, int) {
    return int(m_dataList.size());
}

UITableViewCell* RVHomePageListController::cellForRowAtIndexPath(UITableView* tableView,
                                                                 const IndexPath& indexPath) {
    auto* cell = static_cast<RVHomePageListCell*>(
        tableView->dequeueReusableCellWithIdentifier(RVHomePageListCell::kReuseIdentifier, indexPath));
    // A row past the end leaves the cell as it was dequeued instead of reading outside the list.
    if (indexPath.row < m_dataList.size()) {
        cell->configList(m_dataList.at(indexPath.row));
    }
    const QPointer<RVHomePageListController> weak(this);
    // Set on each use because cells are recycled. The item comes from the cell, not from the row
    // index, so a reload in between cannot share the wrong goods.
    cell->clickShareBtnBlock = [weak](const RVHomePageListItem& item) {
        if (weak) {
            weak->reqForShare(item);
        }
    };
    return cell;
}

double RVHomePageListController::heightForRowAtIndexPath(UITableView*, const IndexPath&) {
    return RVHomePageListCell::kRowHeight;
}

void RVHomePageListController::didSelectRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) {
    // Done before the checks, so the row does not stay selected when no screen can be pushed.
    tableView->deselectRowAtIndexPath(indexPath, true);
    if (indexPath.row >= m_dataList.size() || !navigationController()) {
        return;
    }
    auto* detail = new RVGoodsDetailController();
    detail->setSkuId(m_dataList.at(indexPath.row).skuId);
    navigationController()->pushViewController(detail, true);
}

void RVHomePageListController::scrollViewDidScroll(UIScrollView* scrollView) {
    // The next page comes as a person scrolls near the end, not as the focus walks the rows.
    if (!scrollView->isFollowingFocus() &&
        ScrollPreloading::shouldPreload(scrollView->contentSize().height(), scrollView->height(),
                                        scrollView->contentOffset().y())) {
        didMatchPreLoadingState();
    }
    // Outside the check above, so the listener also hears of scrolling caused by the focus.
    if (m_scrollCallback) {
        m_scrollCallback(scrollView);
    }
}

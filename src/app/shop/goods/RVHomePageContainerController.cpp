/*
 * Builds the home page from a head, a category bar and a paging view, and fills them from one
 * stored reply. Data takes a single path: reqForCategoryList writes the reply to user defaults,
 * and readCacheData reads it back into the member lists and reloads the views. The paging view
 * then asks the delegate methods at the end for the head, its height, the bar and the lists.
 * Replies come later, so the callbacks hold the controller weakly.
 */
#include "RVHomePageContainerController.h"

#include "CategoryTitleView.h"
#include "DeviceProfile.h"
#include "RVControllerPushHelper.h"
#include "RVEarnGoodsContainerController.h"
#include "RVHomePageContainerHead.h"
#include "RVHomePageJobCardSlot.h"
#include "RVHomePageListController.h"
#include "RVScreenRegistry.h"
#include "RVShopPlaceholder.h"
#include "RVShopStyle.h"
#include "RVUdpNetwork.h"
#include "RefreshHeader.h"
#include "UIColorXXKit.h"
#include "UINavigationController.h"
#include "UIScrollView.h"
#include "UIView.h"
#include "UIViewPlaceholder.h"
#include "UserDefaults.h"

#include <QJsonValue>

namespace {

constexpr int kCategoryBarHeight = 40;

} // namespace

RVHomePageContainerController::RVHomePageContainerController(QObject* parent) : UIViewController(parent) {
    // Without a navigation bar the head can fill the top of the screen.
    setPrefersNavigationBarHidden(true);
}

RVHomePageContainerController::~RVHomePageContainerController() = default;

void RVHomePageContainerController::registerScreen() {
    // A tab root: routes reach it as "vesk://index", which selects its tab.
    RVScreenRegistry::registerScreen(
        QStringLiteral("RVHomePageContainerController"),
        [](const QString&) { return new RVHomePageContainerController(); }, false);
}

void RVHomePageContainerController::viewDidLoad() {
    UIViewController::viewDidLoad();
    UIView::setBackgroundColor(view(), UIColorXXKit::commonBackgroundColor());
    const bool indicator = DeviceProfile::current().hasBottomInset();
    // A screen with a bottom inset adds 24 to all three values. On both kinds of screen the head
    // is 195 lower without jobs: 484 - 289 and 460 - 265.
    m_tableHeaderViewHeight = indicator ? 484 : 460;
    m_tableHeaderViewHeightWithoutJob = indicator ? 289 : 265;
    m_tableHeaderDistance = indicator ? 48 : 24;
    setupViews();
    // Must follow setupViews, since readCacheData returns at once while the views are missing.
    readCacheData();
    // A cached reply yields at least the "全部" category, so an empty list means nothing was cached
    // and the page has nothing to show yet.
    if (m_categoryList.isEmpty()) {
        RVShopPlaceholder::showLoading(view());
    }
    reqForCategoryList();
}

void RVHomePageContainerController::setupViews() {
    const int width = DeviceProfile::current().screenWidth;
    // Created without a parent; the paging view gets it through tableHeaderViewInPagingView.
    m_headerView = new RVHomePageContainerHead();
    m_headerView->resize(width, m_tableHeaderViewHeight);
    const QPointer<RVHomePageContainerController> weak(this);
    m_headerView->clickMoreEarnBlock = [weak] {
        if (weak && weak->navigationController()) {
            weak->navigationController()->pushViewController(new RVEarnGoodsContainerController(), true);
        }
    };
    m_headerView->clickMoreJobBlock = [] {
        RVControllerPushHelper::pushControllerWithPushParamer(
            QVariantMap{{QStringLiteral("page"), RVControllerPushHelper::kRouteFindJob}});
    };
    m_headerView->clickJobItemBlock = [weak](const QVariantMap& job) {
        // The detail screen is built before it is known whether it can be pushed, so the other
        // branch has to release it.
        UIViewController* detail = RVHomePageJobCardSlot::jobDetailScreen(job);
        if (weak && detail && weak->navigationController()) {
            weak->navigationController()->pushViewController(detail, true);
        } else {
            UIViewController::releaseIfUnowned(detail);
        }
    };
    m_headerView->clickBannerItemBlock = [weak](const RVHomePageBannerItem& banner) {
        if (weak) {
            weak->openBanner(banner);
        }
    };

    m_categoryView = new CategoryTitleView();
    m_categoryView->resize(width, kCategoryBarHeight);
    RVShopStyle::styleCategoryBar(m_categoryView, 16);

    m_pagingView = new PagingView(this, view());
    m_pagingView->listContainerView()->setBackgroundColor(Qt::white);
    m_pagingView->listContainerView()->setParentViewController(this);
    m_categoryView->setListContainer(m_pagingView->listContainerView());

    m_topShadowView = new QWidget(view());
    UIView::setBackgroundColor(m_topShadowView, Qt::white);
    m_topShadowView->hide();

    // A pull-down sends the same request as the start.
    m_pagingView->mainTableView()->setRefreshHeader(new RefreshHeader([weak] {
        if (weak) {
            weak->reqForCategoryList();
        }
    }));
    // Layout calls made before the paging view existed returned early, so the frames are set here
    // once.
    viewDidLayoutSubviews();
}

void RVHomePageContainerController::viewDidLayoutSubviews() {
    if (!m_pagingView) {
        return;
    }
    // The head starts at the very top, under the status bar; the strip covers that band once
    // the category bar is pinned.
    m_pagingView->setGeometry(view()->rect());
    // The bar pins at the same distance that the strip is high, so the two meet without a gap.
    m_pagingView->setPinSectionHeaderVerticalOffset(m_tableHeaderDistance);
    m_topShadowView->setGeometry(0, 0, view()->width(), m_tableHeaderDistance);
    // Both are children of the view, and the strip has to lie above the paging view to cover it.
    m_topShadowView->raise();
}

int RVHomePageContainerController::currentHeaderHeight() const {
    // The paging view asks for this height through the delegate, so the job list must be up to
    // date before it reloads.
    return m_jobList.isEmpty() ? m_tableHeaderViewHeightWithoutJob : m_tableHeaderViewHeight;
}

void RVHomePageContainerController::readCacheData() {
    if (!m_pagingView || !m_categoryView || !m_headerView) {
        return;
    }
    const QVariant cached = UserDefaults::standard().objectForKey(kCacheDataKey);
    // With nothing stored, or something other than a map, the lists and views stay as they are.
    if (cached.typeId() != QMetaType::QVariantMap) {
        return;
    }
    const QVariantMap data = cached.toMap();
    // Cached variants are turned back into JSON values, so the same parsers serve them.
    m_adsList =
        RVHomePageBannerItem::listFromJson(QJsonValue::fromVariant(data.value(QStringLiteral("adv"))));
    m_rollingList =
        RVHomePageRollingItem::listFromJson(QJsonValue::fromVariant(data.value(QStringLiteral("award"))));
    m_jobList = data.value(QStringLiteral("job")).toMap().value(QStringLiteral("list")).toList();
    m_categoryList =
        RVHomePageCategoryItem::listWithAllFirst(QJsonValue::fromVariant(data.value(QStringLiteral("cate"))));
    // Titles and categories must stay in step: the number of lists comes from m_titles, while each
    // list takes its category from m_categoryList. Three categories in the reply give four of
    // both.
    m_titles.clear();
    for (const RVHomePageCategoryItem& item : m_categoryList) {
        m_titles.append(item.categoryName);
    }
    m_categoryView->setTitles(m_titles);
    m_categoryView->reloadData();
    m_headerView->resize(m_headerView->width(), m_tableHeaderViewHeight);
    // The reload comes after the member lists are filled, because the delegate methods answer from
    // them.
    m_pagingView->reloadData();
    m_headerView->reloadHeadWithAdsList(m_adsList, m_rollingList, m_jobList);
}

void RVHomePageContainerController::reqForCategoryList() {
    const QVariantMap parameters{
        {QStringLiteral("limit"), QStringLiteral("20")},
        {QStringLiteral("page"), QStringLiteral("1")},
        {QStringLiteral("get_cate"), QStringLiteral("1")},
        {QStringLiteral("get_adv"), QStringLiteral("1")},
        {QStringLiteral("get_job"), QStringLiteral("1")},
        {QStringLiteral("get_last_award"), QStringLiteral("1")},
        {QStringLiteral("sort"), QStringLiteral("0")},
    };
    // Only the newest request counts: a pull-down overtakes a slower start-up request.
    const quint64 tag = ++m_requestTag;
    // The reply may arrive after the controller is gone.
    const QPointer<RVHomePageContainerController> weak(this);
    RVUdpNetwork::shared().reqWithInterface(
        QStringLiteral("tamrino.goods.list"), parameters,
        [weak, tag](unsigned int status, int, const QString& msg, const QVariant& data) {
            // Drops a reply that a newer request has overtaken. If the start sends tag 1 and a
            // pull-down tag 2, reply 1 is ignored whenever it comes, and reply 2 ends the refresh.
            if (!weak || tag != weak->m_requestTag || !weak->m_pagingView || !weak->m_headerView) {
                return;
            }
            // Done before the status is looked at, so the refresh header stops after a failed
            // request too.
            if (RefreshHeader* header = weak->m_pagingView->mainTableView()->refreshHeader()) {
                header->endRefreshing();
            }
            if (status != 0) {
                RVShopPlaceholder::showRetry(weak, msg, [weak] { weak->reqForCategoryList(); });
                return;
            }
            yf_removePlaceholderView(weak->view());
            const QVariantMap reply = data.toMap();
            UserDefaults& defaults = UserDefaults::standard();
            // A reply that is not a map becomes an invalid variant. It never counts as unchanged,
            // and readCacheData then finds no map and leaves the shown content alone.
            const QVariant feed = data.typeId() == QMetaType::QVariantMap ? data : QVariant();
            // The cache is what the head and categories show: a feed equal to it has nothing to
            // draw again, and the award barrage flies on instead of starting over.
            const bool unchanged = feed.isValid() && defaults.objectForKey(kCacheDataKey) == feed;
            // The comparison above has to come before these writes; after them the stored feed
            // would be the new one.
            defaults.setObject(kCategoryDataKey, reply.value(QStringLiteral("cate")));
            defaults.setObject(kCacheDataKey, feed);
            defaults.synchronize();
            if (!unchanged) {
                // Reads what was just stored, so it must come after the cache is written.
                weak->readCacheData();
            }
        });
}

void RVHomePageContainerController::openBanner(const RVHomePageBannerItem& banner) {
    // Banner routes go through the route registry like any other route.
    const QPointer<RVHomePageContainerController> weak(this);
    RVControllerPushHelper::getTargetControllerWithPushInfo(
        banner.link_data, [weak](bool success, UIViewController* controller) {
            // The controller arrives by callback, when this page may be gone or no longer in a
            // navigation stack. One that cannot be pushed is released, as with the job detail.
            if (success && controller && weak && weak->navigationController()) {
                weak->navigationController()->pushViewController(controller, true);
            } else {
                UIViewController::releaseIfUnowned(controller);
            }
        });
}

QWidget* RVHomePageContainerController::tableHeaderViewInPagingView(PagingView*) {
    return m_headerView;
}

int RVHomePageContainerController::tableHeaderViewHeightInPagingView(PagingView*) {
    // Follows the job list, while the head widget itself is sized to the full height in
    // readCacheData.
    return currentHeaderHeight();
}

int RVHomePageContainerController::heightForPinSectionHeaderInPagingView(PagingView*) {
    return kCategoryBarHeight;
}

QWidget* RVHomePageContainerController::viewForPinSectionHeaderInPagingView(PagingView*) {
    return m_categoryView;
}

int RVHomePageContainerController::numberOfListsInPagingView(PagingView*) {
    return int(m_titles.size());
}

PagingListContent* RVHomePageContainerController::pagingViewInitListAtIndex(PagingView*, int index) {
    auto* list = new RVHomePageListController();
    // value() gives an empty category for an index out of range instead of failing, and an empty
    // id stands for all goods.
    list->setCategoryItem(m_categoryList.value(index));
    return list;
}

void RVHomePageContainerController::pagingViewMainTableViewDidScroll(UIScrollView* scrollView) {
    const double y = scrollView->contentOffset().y();
    // The strip shows from the offset at which the bar reaches its pinned place. Without jobs on a
    // screen with a bottom inset that is 289 - 48 = 241: at 240 one point is left and the strip
    // stays hidden, at 241 it appears.
    m_topShadowView->setVisible(!(currentHeaderHeight() - y - m_tableHeaderDistance > 0));
}

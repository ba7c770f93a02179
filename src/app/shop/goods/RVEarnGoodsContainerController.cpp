/*
 * Shows a bar of category tabs over a container of goods lists, one list per category. On load it
 * builds both views, fills them from the cached categories and then asks the server for new ones.
 * A good reply is written to the cache and read back through readCacheData, so stored and fresh
 * categories take the same path to the screen. The container, in turn, asks this controller for
 * the number of lists and for the list at an index.
 */
#include "RVEarnGoodsContainerController.h"

#include "CategoryTitleView.h"
#include "DeviceProfile.h"
#include "RVEarnGoodsListController.h"
#include "RVHomePageContainerController.h"
#include "RVScreenRegistry.h"
#include "RVShopPlaceholder.h"
#include "RVShopStyle.h"
#include "RVUdpNetwork.h"
#include "UIColorXXKit.h"
#include "UIView.h"
#include "UIViewPlaceholder.h"
#include "UserDefaults.h"

#include <QJsonValue>
#include <QPointer>

namespace {

constexpr int kBarHeight = 40;

} // namespace

RVEarnGoodsContainerController::RVEarnGoodsContainerController(QObject* parent) : UIViewController(parent) {
    setHidesBottomBarWhenPushed(true);
}

void RVEarnGoodsContainerController::registerScreen() {
    RVScreenRegistry::registerScreen(QStringLiteral("RVEarnGoodsContainerController"),
                                     [](const QString&) { return new RVEarnGoodsContainerController(); });
}

void RVEarnGoodsContainerController::viewDidLoad() {
    UIViewController::viewDidLoad();
    UIView::setBackgroundColor(view(), UIColorXXKit::chatTopBackgroundColor());
    setTitle(QStringLiteral("高额奖金·线上能赚"));
    setupViews();
    // The cache is read before the placeholder is decided on, so loading covers the view only when
    // there are no categories to show meanwhile. The request goes out in both cases.
    readCacheData();
    if (m_categoryList.isEmpty()) {
        RVShopPlaceholder::showLoading(view());
    }
    reqForCategoryList();
}

void RVEarnGoodsContainerController::setupViews() {
    m_listContainerView = new PagingListContainerView(this, view());
    m_listContainerView->setParentViewController(this);
    m_categoryView = new CategoryTitleView(view());
    RVShopStyle::styleCategoryBar(m_categoryView, 10);
    m_categoryView->setListContainer(m_listContainerView);
    viewDidLayoutSubviews();
}

void RVEarnGoodsContainerController::viewDidLayoutSubviews() {
    // A layout pass that comes before setupViews has nothing to place.
    if (!m_categoryView) {
        return;
    }
    m_categoryView->setGeometry(0, 0, view()->width(), kBarHeight);
    m_listContainerView->setGeometry(0, kBarHeight, view()->width(),
                                     std::max(0, view()->height() - kBarHeight));
}

void RVEarnGoodsContainerController::readCacheData() {
    if (!m_categoryView || !m_listContainerView) {
        return;
    }
    const QVariant cached =
        UserDefaults::standard().objectForKey(RVHomePageContainerController::kCategoryDataKey);
    // A missing entry, or one of another type, leaves the current categories and tabs as they are.
    if (cached.typeId() != QMetaType::QVariantList) {
        return;
    }
    // Set before the reloads, because the container's page count and pages are taken from this
    // list. The titles keep its order, so a tab and its page share one index.
    m_categoryList = RVHomePageCategoryItem::listWithAllFirst(QJsonValue::fromVariant(cached));
    QStringList titles;
    for (const RVHomePageCategoryItem& item : m_categoryList) {
        titles.append(item.categoryName);
    }
    m_categoryView->setTitles(titles);
    m_categoryView->reloadData();
    m_listContainerView->reloadData();
}

void RVEarnGoodsContainerController::reqForCategoryList() {
    // The reply can come after the screen is gone, so the callback holds only a weak pointer and
    // checks it first.
    const QPointer<RVEarnGoodsContainerController> weak(this);
    RVUdpNetwork::shared().reqWithInterface(
        QStringLiteral("tamrino.goods.cate"), {},
        [weak](unsigned int status, int, const QString& msg, const QVariant& data) {
            if (!weak || !weak->m_listContainerView) {
                return;
            }
            if (status != 0) {
                RVShopPlaceholder::showRetry(weak, msg, [weak] { weak->reqForCategoryList(); });
                return;
            }
            yf_removePlaceholderView(weak->view());
            UserDefaults::standard().setObject(RVHomePageContainerController::kCategoryDataKey, data);
            UserDefaults::standard().synchronize();
            weak->readCacheData();
        });
}

int RVEarnGoodsContainerController::numberOfListsInListContainerView(PagingListContainerView*) {
    return int(m_categoryList.size());
}

PagingListContent* RVEarnGoodsContainerController::listContainerViewInitListForIndex(PagingListContainerView*,
                                                                                     int index) {
    auto* list = new RVEarnGoodsListController();
    // value() gives a default item for an index outside the list, where at() would assert.
    list->setCategoryItem(m_categoryList.value(index));
    return list;
}

#include "RVEarnGoodsContainerController.h"

#include "CategoryTitleView.h"
#include "DeviceProfile.h"
#include "RVEarnGoodsListController.h"
#include "RVHomePageContainerController.h"
#include "RVScreenRegistry.h"
#include "RVUdpNetwork.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIView.h"
#include "UIViewPlaceholder.h"
#include "UserDefaults.h"

#include <QJsonValue>
#include <QPointer>

namespace {

constexpr qint64 kPlaceholderLoading = 0;
constexpr qint64 kPlaceholderFailed = 6;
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
    readCacheData();
    if (m_categoryList.isEmpty()) {
        yf_showPlaceholderViewWithType(view(), kPlaceholderLoading, nullptr);
    }
    reqForCategoryList();
}

void RVEarnGoodsContainerController::setupViews() {
    m_listContainerView = new PagingListContainerView(this, view());
    m_listContainerView->setParentViewController(this);
    m_categoryView = new CategoryTitleView(view());
    m_categoryView->setCellSpacing(30);
    m_categoryView->setContentEdgeInsetLeft(10);
    m_categoryView->setAverageCellSpacingEnabled(false);
    m_categoryView->setBackgroundColor(Qt::white);
    m_categoryView->setTitleSelectedColor(UIColorXXKit::mainPrimary());
    m_categoryView->setTitleColor(UIColorXXKit::textBlackColor());
    m_categoryView->setTitleFont(UIFontCustomFont::systemFontOfSize(15));
    m_categoryView->setTitleSelectedFont(UIFontCustomFont::boldSystemFontOfSize(16));
    m_categoryView->setTitleColorGradientEnabled(true);
    CategoryIndicatorLine line;
    line.color = UIColorXXKit::mainPrimary();
    line.height = 2;
    line.width = 20;
    m_categoryView->setIndicators({line});
    m_categoryView->setListContainer(m_listContainerView);
    viewDidLayoutSubviews();
}

void RVEarnGoodsContainerController::viewDidLayoutSubviews() {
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
    if (cached.typeId() != QMetaType::QVariantList) {
        return;
    }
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
    const QPointer<RVEarnGoodsContainerController> weak(this);
    RVUdpNetwork::shared().reqWithInterface(
        QStringLiteral("tamrino.goods.cate"), {},
        [weak](unsigned int status, int, const QString& msg, const QVariant& data) {
            if (!weak || !weak->m_listContainerView) {
                return;
            }
            if (status != 0) {
                yf_showPlaceholderViewWithType(weak->view(), kPlaceholderFailed, msg, [weak] {
                    if (weak) {
                        yf_removePlaceholderView(weak->view());
                        weak->reqForCategoryList();
                    }
                });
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
    list->setCategoryItem(m_categoryList.value(index));
    return list;
}

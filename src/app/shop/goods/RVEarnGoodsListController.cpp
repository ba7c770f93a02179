/*
 * Puts a head above the inherited goods list and feeds it banners and awards from the first page's
 * reply. A sort chosen in the head becomes a request parameter and a new request, while a pull
 * down clears the head's choice and sets the stored sort to 0.
 */
#include "RVEarnGoodsListController.h"

#include "RVHomePageListHead.h"
#include "UITableView.h"
#include "UIViewHUD.h"

RVEarnGoodsListController::RVEarnGoodsListController(QObject* parent) : RVHomePageListController(parent) {}

void RVEarnGoodsListController::createListHead() {
    auto* head = new RVHomePageListHead();
    m_listHead = head;
    // The head keeps these blocks, so they check that the controller still exists before using it.
    const QPointer<RVEarnGoodsListController> weak(this);
    head->sortChangedBlock = [weak](unsigned sort) {
        if (weak) {
            weak->m_sortType = sort;
            weak->setSortParameter(int(sort));
            weak->reqForListData(false);
        }
    };
    head->clickBannerItemBlock = [weak](int) {
        if (weak) {
            rv_showSuccess(weak->view(), QStringLiteral("点击了广告"), 2);
        }
    };
    head->clickRollingItemBlock = [](const RVHomePageRollingItem&) {};
    listTableView()->setTableHeaderView(head);
}

void RVEarnGoodsListController::didReceiveFirstPage(const QJsonObject& data) {
    m_bannerList = RVHomePageBannerItem::listFromJson(data.value(QStringLiteral("adv")));
    m_rollingList = RVHomePageRollingItem::listFromJson(data.value(QStringLiteral("award")));
    if (m_listHead) {
        m_listHead->reloadListHeadWithBannerList(m_bannerList, m_rollingList);
    }
}

void RVEarnGoodsListController::willPullDown() {
    if (m_listHead) {
        m_listHead->clearSortStatus();
    }
    m_sortType = 0;
}

#pragma once

#include "RVHomePageBannerItem.h"
#include "RVHomePageListController.h"
#include "RVHomePageListHead.h"
#include "RVHomePageRollingItem.h"

#include <QPointer>

// One page of the earn-goods screen: the goods list of a category under the goods-list head,
// whose sort buttons set the "sort" of the requests.
class RVEarnGoodsListController : public RVHomePageListController {
    Q_OBJECT
public:
    explicit RVEarnGoodsListController(QObject* parent = nullptr);

    [[nodiscard]] RVHomePageListHead* listHead() const { return m_listHead; }
    [[nodiscard]] unsigned sortType() const { return m_sortType; }
    [[nodiscard]] const QList<RVHomePageBannerItem>& bannerList() const { return m_bannerList; }

protected:
    void createListHead() override;
    void didReceiveFirstPage(const QJsonObject& data) override;
    void willPullDown() override;

private:
    QPointer<RVHomePageListHead> m_listHead;
    QList<RVHomePageBannerItem> m_bannerList;
    QList<RVHomePageRollingItem> m_rollingList;
    unsigned m_sortType = 0;
};

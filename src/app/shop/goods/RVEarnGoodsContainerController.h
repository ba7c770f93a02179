#pragma once

#include "CategoryTitleView.h"
#include "PagingListContainerView.h"
#include "RVHomePageCategoryItem.h"
#include "UIViewController.h"

#include <QList>
#include <QPointer>

// "高额奖金·线上能赚": one earn-goods list per cached goods category, swiped sideways under a
// category bar. The categories come from the shared cache at once and from
// "tamrino.goods.cate", which refreshes the cache.
class RVEarnGoodsContainerController : public UIViewController, private PagingListContainerViewDelegate {
    Q_OBJECT
public:
    explicit RVEarnGoodsContainerController(QObject* parent = nullptr);

    void readCacheData();
    void reqForCategoryList();
    [[nodiscard]] CategoryTitleView* categoryView() const { return m_categoryView; }
    [[nodiscard]] PagingListContainerView* listContainerView() const { return m_listContainerView; }
    [[nodiscard]] const QList<RVHomePageCategoryItem>& categoryList() const { return m_categoryList; }

    static void registerScreen();

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    void setupViews();
    int numberOfListsInListContainerView(PagingListContainerView* view) override;
    PagingListContent* listContainerViewInitListForIndex(PagingListContainerView* view, int index) override;

    QPointer<CategoryTitleView> m_categoryView;
    QPointer<PagingListContainerView> m_listContainerView;
    QList<RVHomePageCategoryItem> m_categoryList;
};

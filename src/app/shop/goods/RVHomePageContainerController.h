#pragma once

#include "CategoryTitleView.h"
#include "PagingView.h"
#include "RVHomePageBannerItem.h"
#include "RVHomePageCategoryItem.h"
#include "RVHomePageContainerHead.h"
#include "RVHomePageRollingItem.h"
#include "UIViewController.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QVariantList>

// The home tab ("拿奖金"): the home head, a category bar that pins under the top once the head
// has scrolled away, and one goods list per category swiped sideways. It draws the last home
// reply from user defaults at once, asks for a fresh one, and routes the head's taps.
class RVHomePageContainerController : public UIViewController, private PagingViewDelegate {
    Q_OBJECT
public:
    explicit RVHomePageContainerController(QObject* parent = nullptr);
    ~RVHomePageContainerController() override;

    void readCacheData();
    void reqForCategoryList();

    [[nodiscard]] RVHomePageContainerHead* headerView() const { return m_headerView; }
    [[nodiscard]] PagingView* pagingView() const { return m_pagingView; }
    [[nodiscard]] CategoryTitleView* categoryView() const { return m_categoryView; }
    [[nodiscard]] QWidget* topShadowView() const { return m_topShadowView; }
    [[nodiscard]] const QList<RVHomePageCategoryItem>& categoryList() const { return m_categoryList; }
    [[nodiscard]] const QVariantList& jobList() const { return m_jobList; }
    [[nodiscard]] int currentHeaderHeight() const;

    // Registers the tab root under its class name.
    static void registerScreen();

    inline static const QString kCacheDataKey = QStringLiteral("RVUserDefaultsOfHomePageCacheData");
    inline static const QString kCategoryDataKey = QStringLiteral("RVUserDefaultsOfHomePageCategoryData");

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    void setupViews();
    void openBanner(const RVHomePageBannerItem& banner);

    QWidget* tableHeaderViewInPagingView(PagingView* view) override;
    int tableHeaderViewHeightInPagingView(PagingView* view) override;
    int heightForPinSectionHeaderInPagingView(PagingView* view) override;
    QWidget* viewForPinSectionHeaderInPagingView(PagingView* view) override;
    int numberOfListsInPagingView(PagingView* view) override;
    PagingListContent* pagingViewInitListAtIndex(PagingView* view, int index) override;
    void pagingViewMainTableViewDidScroll(UIScrollView* scrollView) override;

    QPointer<RVHomePageContainerHead> m_headerView;
    QPointer<PagingView> m_pagingView;
    QPointer<CategoryTitleView> m_categoryView;
    QPointer<QWidget> m_topShadowView;
    QList<RVHomePageCategoryItem> m_categoryList;
    QStringList m_titles;
    QList<RVHomePageBannerItem> m_adsList;
    QList<RVHomePageRollingItem> m_rollingList;
    QVariantList m_jobList;
    int m_tableHeaderViewHeight = 484;
    int m_tableHeaderViewHeightWithoutJob = 289;
    int m_tableHeaderDistance = 48;
    quint64 m_requestTag = 0;
};

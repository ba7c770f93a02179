/*
 * Declares a widget that privately implements the carousel and notice interfaces, so outside code
 * deals with blocks and plain setters and not with the callbacks. The owner sets the blocks, hands
 * over both lists together and may read the sort number back at any time. The child views belong
 * to the widget through Qt's parent links, so the pointers handed out last no longer than it does.
 */
#pragma once

#include "CycleScrollView.h"
#include "RVHomePageBannerItem.h"
#include "RVHomePageRollingItem.h"
#include "RollingNoticeView.h"

#include <QList>
#include <QWidget>

#include <functional>

class QLabel;
class RVButton;
class UIImageView;

// The head of an earn-goods list: the advert carousel with a rolling award notice over its
// corner, and the sort buttons "奖金" (cycles 1 → 2 → 0) and "价格" (3 → 4 → 0).
class RVHomePageListHead : public QWidget,
                           private CycleScrollViewDelegate,
                           private RollingNoticeViewDataSource,
                           private RollingNoticeViewDelegate {
    Q_OBJECT
public:
    explicit RVHomePageListHead(QWidget* parent = nullptr);

    // Replaces both lists. An empty rolling list hides the notice; a filled one shows it and
    // starts it rolling again.
    void reloadListHeadWithBannerList(const QList<RVHomePageBannerItem>& bannerList,
                                      const QList<RVHomePageRollingItem>& rollingList);
    void clearSortStatus();
    void clickEarnSortBtn();
    void clickPriceSortBtn();
    // 0 is no sort; 1 and 2 are descending and ascending by bonus, 3 and 4 the same by price.
    [[nodiscard]] unsigned sortType() const { return m_sortType; }

    // Runs on a click of either sort button, with the new number, and gets 0 when the click ends
    // the sort.
    std::function<void(unsigned sortType)> sortChangedBlock;
    std::function<void(int index)> clickBannerItemBlock;
    std::function<void(const RVHomePageRollingItem& item)> clickRollingItemBlock;

    [[nodiscard]] CycleScrollView* cycleView() const { return m_cycleView; }
    [[nodiscard]] RollingNoticeView* noticeView() const { return m_noticeView; }
    [[nodiscard]] RVButton* earnSortButton() const { return m_earnButton; }
    [[nodiscard]] RVButton* priceSortButton() const { return m_priceButton; }
    // The asset name of the arrow now shown, kept because the image itself does not tell which one
    // it is.
    [[nodiscard]] QString earnIndicatorName() const { return m_earnIndicatorName; }
    [[nodiscard]] QString priceIndicatorName() const { return m_priceIndicatorName; }

    // Fixed: 7 above the carousel, 140 for it, 1 between, and 36 for the buttons.
    static constexpr int kHeight = 184;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void cycleScrollViewDidSelectItemAtIndex(CycleScrollView* view, int index) override;
    int numberOfRowsForRollingNoticeView(RollingNoticeView* view) override;
    RollingNoticeCell* rollingNoticeViewCellAtIndex(RollingNoticeView* view, int index) override;
    void rollingNoticeViewDidClickAtIndex(RollingNoticeView* view, int index) override;
    void showIndicators();
    RVButton* sortButton(const QString& title, QLabel** label, UIImageView** indicator);

    CycleScrollView* m_cycleView;
    RollingNoticeView* m_noticeView;
    RVButton* m_earnButton;
    QLabel* m_earnSortLabel;
    UIImageView* m_earnSortIndicatorView;
    RVButton* m_priceButton;
    QLabel* m_priceSortLabel;
    UIImageView* m_priceSortIndicatorView;
    QString m_earnIndicatorName;
    QString m_priceIndicatorName;
    // Shared by both buttons, so at most one sort is on at a time.
    unsigned m_sortType = 0;
    QList<RVHomePageBannerItem> m_bannerList;
    QList<RVHomePageRollingItem> m_rollingList;
};

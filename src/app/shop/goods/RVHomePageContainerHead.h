#pragma once

#include "CycleScrollView.h"
#include "HvLiveBarrage.h"
#include "RVHomePageBannerItem.h"
#include "RVHomePageRollingItem.h"

#include <QList>
#include <QPointer>
#include <QVariantList>
#include <QWidget>

#include <functional>

class AttributedLabel;
class RVButton;

// The head of the home tab: the advert carousel, the award barrage over its lower part, and a
// panel with the job section (title, "更多", a carousel of job cards) and the goods title with
// its "更多". It only shows and reports; the home container decides what each tap opens.
class RVHomePageContainerHead : public QWidget,
                                private CycleScrollViewDelegate,
                                private HvLiveBarrageDelegate {
    Q_OBJECT
public:
    explicit RVHomePageContainerHead(QWidget* parent = nullptr);
    ~RVHomePageContainerHead() override;

    void reloadHeadWithAdsList(const QList<RVHomePageBannerItem>& adsList,
                               const QList<RVHomePageRollingItem>& rollingList, const QVariantList& jobList);

    std::function<void()> clickMoreEarnBlock;
    std::function<void()> clickMoreJobBlock;
    std::function<void(const QVariantMap& job)> clickJobItemBlock;
    std::function<void(const RVHomePageBannerItem& banner)> clickBannerItemBlock;

    // The current barrage, made when first asked for.
    HvLiveBarrage* barrageView();
    [[nodiscard]] CycleScrollView* cycleView() const { return m_cycleView; }
    [[nodiscard]] CycleScrollView* jobCycleView() const { return m_jobCycleView; }
    [[nodiscard]] AttributedLabel* jobTitleLabel() const { return m_jobTitleLabel; }
    [[nodiscard]] AttributedLabel* earnTitleLabel() const { return m_earnTitleLabel; }
    [[nodiscard]] RVButton* jobMoreBtn() const { return m_jobMoreBtn; }
    [[nodiscard]] RVButton* earnMoreBtn() const { return m_earnMoreBtn; }

    // The banner height: 251 on a phone with a home indicator, else 227.
    [[nodiscard]] static int bannerHeight();
    static constexpr int kBarrageHeight = 74;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void cycleScrollViewDidSelectItemAtIndex(CycleScrollView* view, int index) override;
    QWidget* customPageViewForCycleScrollView(CycleScrollView* view) override;
    void setupCustomPageView(QWidget* pageView, int index, CycleScrollView* view) override;
    void hv_barrageViewDidEndDisplayingCell(HvLiveBarrage* barrage, HvLiveBarrageCell* cell) override;
    void queueAward(const RVHomePageRollingItem& item);
    void layoutHead();

    CycleScrollView* m_cycleView;
    QWidget* m_bottomContainerView;
    AttributedLabel* m_jobTitleLabel;
    RVButton* m_jobMoreBtn;
    CycleScrollView* m_jobCycleView;
    AttributedLabel* m_earnTitleLabel;
    RVButton* m_earnMoreBtn;
    QPointer<HvLiveBarrage> m_barrageView;
    QList<RVHomePageBannerItem> m_adsList;
    QList<RVHomePageRollingItem> m_rollingList;
    QVariantList m_jobList;
};

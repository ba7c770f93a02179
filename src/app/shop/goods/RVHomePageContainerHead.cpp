/*
 * Builds the top of the home tab and keeps it in step with the last data it was given. The
 * constructor makes the fixed children once; a reload stores the three lists, feeds both
 * carousels, starts a fresh barrage and ends in the one layout routine, which a resize runs too.
 * Both carousels report to this object, so the callbacks tell them apart by comparing the view
 * pointer. An award that has flown past comes back through the barrage delegate and is queued
 * again, so the awards keep circling until a reload replaces the barrage.
 */
#include "RVHomePageContainerHead.h"

#include "AttributedLabel.h"
#include "DeviceProfile.h"
#include "HvBarrageRandom.h"
#include "HvTestLiveBarrageCell.h"
#include "RVButton.h"
#include "RVHomePageJobCardSlot.h"
#include "RVShopStyle.h"
#include "UIAccessibility.h"
#include "UIButtonWQEdgeInsets.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIView.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// Serves twice in HeadPanel: as the corner radius and as the extra height that pushes the lower
// corners out of sight.
constexpr int kPanelRadius = 10;
// The layout uses it both for the carousel's own height and for the goods title's offset below it,
// so a change moves the two together.
constexpr int kJobCarouselHeight = 142;

// Painted from runs, not rich text: a rich-text label makes and lays out a whole text document.
AttributedLabel* sectionTitle(const QString& title, const QString& tagline, QWidget* parent) {
    // Title and tagline are two runs in one label. The gap between them is the space at the end of
    // the title that the callers pass.
    auto* label = new AttributedLabel(parent);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setAttributedText(AttributedStringBuilder()
                                 .append(title)
                                 .font(UIFontCustomFont::boldSystemFontOfSize(18))
                                 .color(UIColorXXKit::textBlackColor())
                                 .append(tagline)
                                 .font(UIFontCustomFont::systemFontOfSize(12))
                                 .color(UIColorXXKit::textDarkGrayColor())
                                 .build());
    return label;
}

RVButton* moreButton(QWidget* parent) {
    auto* button = new RVButton(parent);
    button->setTitle(QStringLiteral("更多"));
    button->setTitleFont(UIFontCustomFont::systemFontOfSize(12));
    button->setTitleColor(UIColorXXKit::textDarkGrayColor());
    button->setImageNamed(QStringLiteral("btn_right_normal"));
    setImagePositionWithType(button, 1, 4);
    return button;
}

// The panel under the banner: rounded top corners, grey fading to white.
class HeadPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath outline;
        // The outline is 10 px taller than the widget, so its lower corners are clipped away: a
        // 239 px panel gets an outline 249 px high and looks rounded at the top alone.
        outline.addRoundedRect(QRectF(0, 0, width(), height() + kPanelRadius), kPanelRadius, kPanelRadius);
        QLinearGradient gradient(0, 0, 0, 250);
        // The gradient spans a fixed 250 px, not the panel's height. Grey holds down to 0.4 * 250
        // = 100 px and then fades, so the 239 px panel ends almost white while the 45 px one stays
        // plain grey.
        gradient.setColorAt(0.4, UIColorXXKit::commonBackgroundColor());
        gradient.setColorAt(1, Qt::white);
        painter.fillPath(outline, gradient);
    }
};

} // namespace

RVHomePageContainerHead::RVHomePageContainerHead(QWidget* parent) : QWidget(parent) {
    UIView::setBackgroundColor(this, Qt::white);
    UIAccessibility::setChildrenInReadingOrder(this);
    m_cycleView = new CycleScrollView(this);
    m_cycleView->setDelegate(this);
    RVShopStyle::styleCarousel(m_cycleView, UIColorXXKit::commonBackgroundColor());
    m_cycleView->setPageControlBottomOffset(15);
    m_cycleView->setAccessibleName(QStringLiteral("广告"));

    // Made after the banner carousel, so it stacks above it; the layout relies on this to let the
    // rounded top cover the banner's last 10 px.
    m_bottomContainerView = new HeadPanel(this);
    m_jobTitleLabel =
        sectionTitle(QStringLiteral("找兼职 "), QStringLiteral("日进斗金"), m_bottomContainerView);
    m_jobMoreBtn = moreButton(m_bottomContainerView);
    m_jobMoreBtn->setAccessibleName(QStringLiteral("更多兼职"));
    // The block is looked up at the tap, so an owner can set it after construction. The test is
    // needed because calling an empty std::function throws.
    connect(m_jobMoreBtn, &RVButton::clicked, this, [this] {
        if (clickMoreJobBlock) {
            clickMoreJobBlock();
        }
    });
    m_earnTitleLabel =
        sectionTitle(QStringLiteral("赚奖金 "), QStringLiteral("分享产品就能赚"), m_bottomContainerView);
    m_earnMoreBtn = moreButton(m_bottomContainerView);
    m_earnMoreBtn->setAccessibleName(QStringLiteral("更多赚奖金商品"));
    connect(m_earnMoreBtn, &RVButton::clicked, this, [this] {
        if (clickMoreEarnBlock) {
            clickMoreEarnBlock();
        }
    });

    // On the panel it is drawn over, so the keyboard and the screen reader meet it between the
    // jobs' title and the goods' title.
    m_jobCycleView = new CycleScrollView(m_bottomContainerView);
    m_jobCycleView->setDelegate(this);
    m_jobCycleView->setBackgroundColor(Qt::transparent);
    m_jobCycleView->setPageDotColor(Qt::white);
    m_jobCycleView->setCurrentPageDotColor(UIColorXXKit::colorWithHex(0xFFFFFF, 0.6f));
    m_jobCycleView->setPageControlDotSize(QSize(4, 4));
    m_jobCycleView->setAccessibleName(QStringLiteral("兼职"));
}

RVHomePageContainerHead::~RVHomePageContainerHead() = default;

int RVHomePageContainerHead::bannerHeight() {
    return DeviceProfile::current().hasBottomInset() ? 251 : 227;
}

// Makes a barrage on the first call and again after a reload has dropped the old one. The pointer
// is set before layoutHead() runs, because that routine skips the barrage while the pointer is
// null.
HvLiveBarrage* RVHomePageContainerHead::barrageView() {
    if (!m_barrageView) {
        m_barrageView = new HvLiveBarrage(this);
        m_barrageView->setDelegate(this);
        // A child added to a parent that is already on screen stays hidden until it is shown.
        m_barrageView->show();
        layoutHead();
    }
    return m_barrageView;
}

void RVHomePageContainerHead::reloadHeadWithAdsList(const QList<RVHomePageBannerItem>& adsList,
                                                    const QList<RVHomePageRollingItem>& rollingList,
                                                    const QVariantList& jobList) {
    // deleteLater() keeps the old barrage alive until control returns to the event loop, so a call
    // still running inside it can finish. Clearing the pointer at once makes its late reports fail
    // the comparison in the delegate method, and makes barrageView() build a new one below.
    if (m_barrageView) {
        m_barrageView->stop();
        m_barrageView->hide();
        m_barrageView->deleteLater();
        m_barrageView = nullptr;
    }
    // Stored before the carousels get their pages, so a page that is filled during those calls
    // already reads the new jobs.
    m_adsList = adsList;
    m_rollingList = rollingList;
    m_jobList = jobList;
    m_cycleView->setImageURLStringsGroup(RVHomePageBannerItem::imageAddresses(adsList));
    // These are job names, not image addresses. Each job adds one entry, even with an empty name,
    // so the page indexes match m_jobList; the cards themselves come from the custom page
    // callbacks.
    QStringList jobPages;
    for (const QVariant& job : jobList) {
        jobPages.append(job.toMap().value(QStringLiteral("job_type_name")).toString());
    }
    m_jobCycleView->setImageURLStringsGroup(jobPages);
    // Has to come before the loop: queueAward() uses m_barrageView without a null check.
    barrageView()->start();
    for (const RVHomePageRollingItem& item : rollingList) {
        queueAward(item);
    }
    const bool hasJobs = !jobList.isEmpty();
    m_jobTitleLabel->setVisible(hasJobs);
    m_jobMoreBtn->setVisible(hasJobs);
    // Without jobs the carousel lies below the head's height; hidden, it is out of reach too.
    m_jobCycleView->setVisible(hasJobs);
    layoutHead();
}

// Needs a live m_barrageView. It runs once per award on a reload and once more each time an award
// has finished its flight; the closure owns a copy of the item, so it does not depend on
// m_rollingList.
void RVHomePageContainerHead::queueAward(const RVHomePageRollingItem& item) {
    // Made when its turn to fly comes: the head shows at once however many awards wait. The
    // duration is drawn now, so the random draws keep their order.
    const int duration = HvBarrageRandom::pick(4, 7);
    m_barrageView->insertBarrageMakers({[item, duration]() -> HvLiveBarrageCell* {
        auto* cell = new HvTestLiveBarrageCell();
        cell->barrageShowDuration = duration;
        cell->channelCount = 2;
        cell->margin = 6;
        // The cell carries its item along, which is how the end-of-display callback knows which
        // award to queue again.
        cell->setTestModel(item);
        return cell;
    }});
}

void RVHomePageContainerHead::hv_barrageViewDidEndDisplayingCell(HvLiveBarrage* barrage,
                                                                 HvLiveBarrageCell* cell) {
    // The cast gives null for other kinds of cell, and those are not repeated. A repeated award
    // draws a new duration, so its speed can differ from one round to the next.
    auto* award = qobject_cast<HvTestLiveBarrageCell*>(cell);
    // A barrage that a reload replaced keeps quiet.
    if (barrage == m_barrageView && award) {
        queueAward(award->testModel());
    }
}

void RVHomePageContainerHead::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutHead();
}

// Works in fixed pixels from the width, the banner height and whether there are jobs. With a 227
// px banner the panel starts at 217 and ends at 456 with jobs, or at 262 without.
void RVHomePageContainerHead::layoutHead() {
    const int width = this->width();
    const int banner = bannerHeight();
    m_cycleView->setGeometry(0, 0, width, banner);
    const int panelTop = banner - 10;
    const bool hasJobs = !m_jobList.isEmpty();
    // 239 is where the goods title ends: 19 + 21 + 8 + 142 + 28 puts its top at 218, and it is 21
    // high. Without jobs the title runs from 19 to 40 and 5 px remain below.
    const int panelHeight = hasJobs ? 239 : 45;
    m_bottomContainerView->setGeometry(0, panelTop, width, panelHeight);
    m_jobTitleLabel->setGeometry(11, 19, width - 70, 21);
    // Centres a 40 px tap area on the title's line: 19 + 10 - 20 gives a top of 9. The title ends
    // at width - 59, which is 9 px short of the button.
    m_jobMoreBtn->setGeometry(width - 10 - 40, 19 + 21 / 2 - 20, 40, 40);
    m_jobCycleView->setGeometry(0, 19 + 21 + 8, width, kJobCarouselHeight);
    const int earnTop = hasJobs ? 19 + 21 + 8 + kJobCarouselHeight + 28 : 19;
    m_earnTitleLabel->setGeometry(11, earnTop, width - 70, 21);
    m_earnMoreBtn->setGeometry(width - 10 - 40, earnTop + 21 / 2 - 20, 40, 40);
    // The button above reaches down to 49 and the carousel starts at 48, so the two share a row of
    // pixels; raising puts the carousel on top there.
    m_jobCycleView->raise();
    if (m_barrageView) {
        // Its lower edge rests on the panel's top: with a 227 px banner it covers 143 to 217.
        // Raising it keeps the awards above the banner, whichever was made first.
        m_barrageView->setGeometry(0, panelTop - kBarrageHeight, width, kBarrageHeight);
        m_barrageView->raise();
    }
}

void RVHomePageContainerHead::cycleScrollViewDidSelectItemAtIndex(CycleScrollView* view, int index) {
    // A job tap with no block or a stale index ends in this branch and does not fall through to
    // the banner block.
    if (view == m_jobCycleView) {
        if (clickJobItemBlock && index >= 0 && index < m_jobList.size()) {
            clickJobItemBlock(m_jobList.at(index).toMap());
        }
    } else if (clickBannerItemBlock && index >= 0 && index < m_adsList.size()) {
        clickBannerItemBlock(m_adsList.at(index));
    }
}

// Null for the banner carousel leaves its pages to the carousel; the job carousel gets an empty
// card that setupCustomPageView() fills by index.
QWidget* RVHomePageContainerHead::customPageViewForCycleScrollView(CycleScrollView* view) {
    return view == m_jobCycleView ? RVHomePageJobCardSlot::makeCard() : nullptr;
}

void RVHomePageContainerHead::setupCustomPageView(QWidget* pageView, int index, CycleScrollView* view) {
    if (view == m_jobCycleView && index >= 0 && index < m_jobList.size()) {
        RVHomePageJobCardSlot::fillCard(pageView, m_jobList.at(index).toMap());
    }
}

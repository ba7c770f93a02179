/*
 * Feeds a banner carousel and a rolling notice, and keeps one sort number that two buttons share.
 * The constructor builds the child views and makes this widget their delegate, and resizeEvent
 * places them. Data comes in through reloadListHeadWithBannerList, which stores the lists before
 * it wakes the notice view, since that view asks back for its rows. Clicks go out through the
 * public blocks, and an unset block is skipped. A change of the sort number is followed by
 * showIndicators, so that the arrows and the screen-reader text keep up with it.
 */
#include "RVHomePageListHead.h"

#include "DeviceProfile.h"
#include "ImageAssets.h"
#include "RVButton.h"
#include "RVHomePageRollingCell.h"
#include "RVShopStyle.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIImageView.h"
#include "UIView.h"

#include <QLabel>

namespace {

const QString kDefault = QStringLiteral("icon_homePage_list_sort_default");
const QString kDown = QStringLiteral("icon_homePage_list_sort_down");
const QString kUp = QStringLiteral("icon_homePage_list_sort_up");

} // namespace

// Both sort buttons must exist before showIndicators runs, as it sets an image on each indicator.
// The final resize gives the head its full height, from which the button positions are reckoned.
RVHomePageListHead::RVHomePageListHead(QWidget* parent) : QWidget(parent) {
    UIView::setBackgroundColor(this, Qt::white);
    m_cycleView = new CycleScrollView(this);
    m_cycleView->setDelegate(this);
    RVShopStyle::styleCarousel(m_cycleView, UIColorXXKit::commonBackgroundColor());
    m_cycleView->setAccessibleName(QStringLiteral("广告"));
    m_earnButton = sortButton(QStringLiteral("奖金"), &m_earnSortLabel, &m_earnSortIndicatorView);
    m_priceButton = sortButton(QStringLiteral("价格"), &m_priceSortLabel, &m_priceSortIndicatorView);
    connect(m_earnButton, &RVButton::clicked, this, [this] { clickEarnSortBtn(); });
    connect(m_priceButton, &RVButton::clicked, this, [this] { clickPriceSortBtn(); });
    // A child of the carousel and not of the head, so it is drawn over the pictures and its
    // geometry counts from the carousel's top left corner.
    m_noticeView = new RollingNoticeView(m_cycleView);
    // A QWidget subclass does not paint a style sheet background by itself; this attribute makes
    // it do so. Alpha 102 of 255 is 40 % black.
    m_noticeView->setAttribute(Qt::WA_StyledBackground, true);
    m_noticeView->setStyleSheet(QStringLiteral("background-color: rgba(0, 0, 0, 102); border-radius: 12px;"));
    m_noticeView->setDataSource(this);
    m_noticeView->setDelegate(this);
    // The cell class is registered before the first reload, so that a dequeue by this identifier
    // can find it. That reload sees an empty list and gets 0 rows.
    m_noticeView->registerClass<RVHomePageRollingCell>(RVHomePageRollingCell::kReuseIdentifier);
    m_noticeView->reloadDataAndStartRoll();
    showIndicators();
    resize(DeviceProfile::current().screenWidth, kHeight);
}

// Hands the new label and indicator back through the two pointers; the button is their parent and
// deletes them. Both let the mouse through, so a click on the text or the arrow still lands on the
// button.
RVButton* RVHomePageListHead::sortButton(const QString& title, QLabel** label, UIImageView** indicator) {
    auto* button = new RVButton(this);
    button->setAccessibleName(title);
    *label = new QLabel(title, button);
    (*label)->setFont(UIFontCustomFont::systemFontOfSize(15));
    (*label)->setAlignment(Qt::AlignCenter);
    (*label)->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette palette = (*label)->palette();
    palette.setColor(QPalette::WindowText, UIColorXXKit::textBlackColor());
    (*label)->setPalette(palette);
    *indicator = new UIImageView(button);
    (*indicator)->setAttribute(Qt::WA_TransparentForMouseEvents);
    return button;
}

void RVHomePageListHead::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int width = this->width();
    m_cycleView->setGeometry(10, 7, std::max(0, width - 20), 140);
    m_noticeView->setGeometry(0, 0, 180, 24);
    // The halves keep 10 at the outer edges and 20 between them. At width 375, half is 187: the
    // first button spans 10 to 177, the second 197 to 365, and the odd pixel goes to the second.
    const int half = width / 2;
    m_earnButton->setGeometry(10, kHeight - 36, std::max(0, half - 20), 36);
    m_priceButton->setGeometry(half + 10, kHeight - 36, std::max(0, width - 10 - half - 10), 36);
    for (auto [button, label, indicator] :
         {std::tuple{m_earnButton, m_earnSortLabel, m_earnSortIndicatorView},
          std::tuple{m_priceButton, m_priceSortLabel, m_priceSortIndicatorView}}) {
        // Reads the button sizes set just above, so it must stay after them. With a button 167
        // wide and a label of 30, x is 83 - 5 - 15 = 63: the label ends at 93 and the arrow spans
        // 95 to 105, which centres the pair.
        const int labelWidth = label->sizeHint().width();
        const int x = button->width() / 2 - 5 - labelWidth / 2;
        label->setGeometry(x, button->height() - 26, labelWidth, 26);
        indicator->setGeometry(x + labelWidth + 2, button->height() - 26 + 8, 10, 10);
    }
}

// Works out both arrows from the one sort number, so choosing a sort on one button puts the other
// back to its default arrow.
void RVHomePageListHead::showIndicators() {
    m_earnIndicatorName = m_sortType == 1 ? kDown : m_sortType == 2 ? kUp : kDefault;
    m_priceIndicatorName = m_sortType == 3 ? kDown : m_sortType == 4 ? kUp : kDefault;
    m_earnSortIndicatorView->setImage(ImageAssets::image(m_earnIndicatorName));
    m_priceSortIndicatorView->setImage(ImageAssets::image(m_priceIndicatorName));
    const auto state = [](unsigned down, unsigned up, unsigned sort) {
        return sort == down ? QStringLiteral("降序") : sort == up ? QStringLiteral("升序") : QString();
    };
    m_earnButton->setAccessibleDescription(state(1, 2, m_sortType));
    m_priceButton->setAccessibleDescription(state(3, 4, m_sortType));
}

// Resets without calling sortChangedBlock, so the owner can clear the head without being told of a
// new sort.
void RVHomePageListHead::clearSortStatus() {
    m_sortType = 0;
    showIndicators();
}

void RVHomePageListHead::clickEarnSortBtn() {
    // Any value other than 1 or 2 starts at 1, so a click while the price sort is 4 gives 1, not
    // 0.
    m_sortType = m_sortType == 2 ? 0 : m_sortType == 1 ? 2 : 1;
    showIndicators();
    // Called after the state and the arrows are settled, so a block that reads sortType() or calls
    // clearSortStatus() works on the new state.
    if (sortChangedBlock) {
        sortChangedBlock(m_sortType);
    }
}

void RVHomePageListHead::clickPriceSortBtn() {
    m_sortType = m_sortType == 4 ? 0 : m_sortType == 3 ? 4 : 3;
    showIndicators();
    if (sortChangedBlock) {
        sortChangedBlock(m_sortType);
    }
}

void RVHomePageListHead::reloadListHeadWithBannerList(const QList<RVHomePageBannerItem>& bannerList,
                                                      const QList<RVHomePageRollingItem>& rollingList) {
    m_bannerList = bannerList;
    // Must be stored before the reload below, which reads its row count and rows from this list.
    m_rollingList = rollingList;
    m_cycleView->setImageURLStringsGroup(RVHomePageBannerItem::imageAddresses(bannerList));
    if (!rollingList.isEmpty()) {
        m_noticeView->show();
        m_noticeView->reloadDataAndStartRoll();
    } else {
        m_noticeView->hide();
    }
}

// Passes just the index, unlike the notice click, which passes the item itself; the receiver looks
// the banner up in its own list.
void RVHomePageListHead::cycleScrollViewDidSelectItemAtIndex(CycleScrollView*, int index) {
    if (clickBannerItemBlock) {
        clickBannerItemBlock(index);
    }
}

int RVHomePageListHead::numberOfRowsForRollingNoticeView(RollingNoticeView*) {
    return int(m_rollingList.size());
}

RollingNoticeCell* RVHomePageListHead::rollingNoticeViewCellAtIndex(RollingNoticeView* view, int index) {
    // The cast holds because this identifier is registered for RVHomePageRollingCell alone. A null
    // cell is returned as null, and an index outside the list leaves the cell unfilled.
    auto* cell = static_cast<RVHomePageRollingCell*>(
        view->dequeueReusableCellWithIdentifier(RVHomePageRollingCell::kReuseIdentifier));
    if (cell && index >= 0 && index < m_rollingList.size()) {
        cell->configList(m_rollingList.at(index));
    }
    return cell;
}

// An index that no longer fits the list is dropped, so the block gets an existing row's item.
void RVHomePageListHead::rollingNoticeViewDidClickAtIndex(RollingNoticeView*, int index) {
    if (clickRollingItemBlock && index >= 0 && index < m_rollingList.size()) {
        clickRollingItemBlock(m_rollingList.at(index));
    }
}

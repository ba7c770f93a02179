/*
 * Shows the feedback types as a grid of chips under a title and lets several be chosen at once.
 * configReasonCell() stores the shared items, reloads the grid and picks a height of one or two
 * lines, which fittingHeight() and the layout then both use. A tap flips the shared item, calls
 * one block before the redraw and another after it.
 */
#include "RVChargebackReasonTypeCell.h"

#include "DeviceProfile.h"
#include "RVChargebackReasonItemCell.h"
#include "RVMineViews.h"
#include "UICollectionView.h"
#include "UICollectionViewFlowLayout.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"

#include <QLabel>

namespace {
constexpr double kSide = 20;
constexpr double kTitleTop = 21;
constexpr double kTitleHeight = 23;
constexpr double kChipsTop = 30;
constexpr double kBottom = 10;
constexpr double kChipHeight = 36;
constexpr double kLineSpacing = 15;
constexpr double kOneLine = kChipHeight;
// Two chips and the gap between them: 36 + 15 + 36 = 87.
constexpr double kTwoLines = kChipHeight + kLineSpacing + kChipHeight;
constexpr double kNarrowScreen = 320;
} // namespace

RVChargebackReasonTypeCell::RVChargebackReasonTypeCell(UITableViewCellStyle style,
                                                       const QString& reuseIdentifier)
    : UITableViewCell(style, reuseIdentifier) {
    commonInit();
}

// A 320-point screen gets two chips per line, others three. The 40 is both sides, the 10 or 20 the
// gaps, and the last point is slack against rounding. At 320 a chip is 270 / 2 - 1 = 134 wide, at
// 375 it is 315 / 3 - 1 = 104; a full line then needs 278 of 280 or 332 of 335 points.
QSizeF RVChargebackReasonTypeCell::chipSizeForScreenWidth(double screenWidth) {
    const double width =
        screenWidth == kNarrowScreen ? (screenWidth - 40 - 10) * 0.5 - 1 : (screenWidth - 40 - 20) / 3 - 1;
    return {width, kChipHeight};
}

void RVChargebackReasonTypeCell::commonInit() {
    setSelectionStyle(UITableViewCellSelectionStyle::None);
    m_titleLabel = RVMineViews::label(contentView(), UIFontCustomFont::boldSystemFontOfSize(19),
                                      UIColorXXKit::textBlackColor());
    auto layout = std::make_shared<UICollectionViewFlowLayout>();
    layout->setScrollDirection(UICollectionViewScrollDirection::Vertical);
    layout->setSectionInset(UIEdgeInsets{0, 0, 0, 0});
    layout->setMinimumLineSpacing(kLineSpacing);
    layout->setMinimumInteritemSpacing(10);
    // Fixed once here from the screen width; configuring the row later does not recompute it.
    layout->setItemSize(chipSizeForScreenWidth(DeviceProfile::current().screenWidth));
    m_mCollectionView = new UICollectionView(layout, contentView());
    m_mCollectionView->setScrollEnabled(false);
    m_mCollectionView->setBackgroundColor(Qt::white);
    m_mCollectionView->registerClass<RVChargebackReasonItemCell>(
        QStringLiteral("RVChargebackReasonItemCell"));
    // The cell serves its own grid, so the counts, chips and taps come back to the methods below.
    m_mCollectionView->setDataSource(this);
    m_mCollectionView->setDelegate(this);
}

void RVChargebackReasonTypeCell::configTitle(const QString& title) {
    m_titleLabel->setText(title);
    // Named by its title, the row lists its chips as parts, each read with its chosen state,
    // rather than saying every type's name in its own.
    setAccessibleName(title);
}

void RVChargebackReasonTypeCell::configReasonCell(const QList<RVChargebackReasonItemPtr>& reasonList) {
    m_reasonList = reasonList;
    m_mCollectionView->reloadData();
    const bool narrow = DeviceProfile::current().screenWidth == kNarrowScreen;
    // Must match the chips per line in chipSizeForScreenWidth(): two fit at 320 and three
    // elsewhere, so the third or fourth chip opens a second line. Two lines hold four or six
    // chips.
    const bool oneLine = reasonList.size() < (narrow ? 3 : 4);
    m_chipAreaHeight = oneLine ? kOneLine : kTwoLines;
    // Applies the new chip area at once, without waiting for the cell to be resized.
    layoutContentView();
}

// Depends on the last configReasonCell() call, so a table must ask after configuring: 120 with one
// line of chips, 171 with two.
double RVChargebackReasonTypeCell::fittingHeight(double) {
    return kTitleTop + kTitleHeight + kChipsTop + m_chipAreaHeight + kBottom;
}

void RVChargebackReasonTypeCell::layoutContentView() {
    UITableViewCell::layoutContentView();
    const double width = contentView()->width();
    m_titleLabel->setGeometry(int(kSide), int(kTitleTop), int(width - 2 * kSide), int(kTitleHeight));
    m_mCollectionView->setGeometry(int(kSide), int(kTitleTop + kTitleHeight + kChipsTop),
                                   int(width - 2 * kSide), int(m_chipAreaHeight));
}

int RVChargebackReasonTypeCell::numberOfItemsInSection(UICollectionView*, int) {
    return int(m_reasonList.size());
}

UICollectionViewCell* RVChargebackReasonTypeCell::cellForItemAtIndexPath(UICollectionView* collectionView,
                                                                         const IndexPath& indexPath) {
    // The cast relies on the class registered under the same identifier in commonInit().
    auto* cell =
        static_cast<RVChargebackReasonItemCell*>(collectionView->dequeueReusableCellWithReuseIdentifier(
            QStringLiteral("RVChargebackReasonItemCell"), indexPath));
    if (const auto item = m_reasonList.value(indexPath.row)) {
        cell->configReasonItemCell(*item);
    }
    return cell;
}

void RVChargebackReasonTypeCell::didSelectItemAtIndexPath(UICollectionView* collectionView,
                                                          const IndexPath& indexPath) {
    collectionView->deselectItemAtIndexPath(indexPath, true);
    // A copy of the shared pointer, so the item stays alive through both blocks even if one of
    // them gives the row a new list.
    const auto item = m_reasonList.value(indexPath.row);
    if (!item) {
        return;
    }
    // A toggle, and the other items are left alone, so a second tap clears the choice.
    item->isSelected = !item->isSelected;
    // Runs after the flip but before the reload: whatever this block changes in the shared items
    // is already in place when the chips are drawn again.
    if (m_didPreClickReasonCellBlock) {
        m_didPreClickReasonCellBlock(item);
    }
    m_mCollectionView->reloadData();
    // Runs once the reload has been requested, so changes made to items here don't show until
    // another reload.
    if (m_didClickReasonCellBlock) {
        m_didClickReasonCellBlock(item);
    }
}

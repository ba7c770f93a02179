/*
 * Lays out the picture row as a non-scrolling collection view inside a table cell, acting as its
 * own data source and delegate. The form passes a list to configImageCell(), the reload asks back
 * for the count and the tiles, and a tap returns the tapped item through the block. Tile size, row
 * height and collection height all derive from tileSideForScreenWidth(), so they stay in step.
 */
#include "RVChargebackImageCell.h"

#include "DeviceProfile.h"
#include "RVChargebackImageItemCell.h"
#include "UICollectionView.h"
#include "UICollectionViewFlowLayout.h"

#include <cmath>

namespace {
constexpr double kSide = 20;
constexpr double kTopBottom = 10;
} // namespace

RVChargebackImageCell::RVChargebackImageCell(UITableViewCellStyle style, const QString& reuseIdentifier)
    : UITableViewCell(style, reuseIdentifier) {
    setSelectionStyle(UITableViewCellSelectionStyle::None);
    setAccessibleName(QStringLiteral("图片"));
    const double side = tileSideForScreenWidth(DeviceProfile::current().screenWidth);
    auto layout = std::make_shared<UICollectionViewFlowLayout>();
    layout->setScrollDirection(UICollectionViewScrollDirection::Vertical);
    layout->setItemSize(QSizeF(side, side));
    layout->setSectionInset(UIEdgeInsets{0, 0, 0, 0});
    layout->setMinimumLineSpacing(15);
    layout->setMinimumInteritemSpacing(3);
    m_mCollectionView = new UICollectionView(layout, contentView());
    m_mCollectionView->setScrollEnabled(false);
    m_mCollectionView->setBackgroundColor(Qt::white);
    // The class registered under this identifier is what makes the static_cast in
    // cellForItemAtIndexPath() valid; both must change together.
    m_mCollectionView->registerClass<RVChargebackImageItemCell>(QStringLiteral("RVChargebackImageItemCell"));
    m_mCollectionView->setDataSource(this);
    m_mCollectionView->setDelegate(this);
}

// Takes off the two 20-point sides and the two 3-point gaps, shares the rest among three, then
// drops one point. At 375 wide that is 329 / 3 - 1, about 108.67; three tiles and two gaps need
// 332 of the 335 points available, so rounding can't push the third tile onto a second line.
double RVChargebackImageCell::tileSideForScreenWidth(double screenWidth) {
    return (screenWidth - 40 - 6) / 3 - 1;
}

void RVChargebackImageCell::configImageCell(const QList<RVChargebackImageItemPtr>& imageList) {
    m_imageList = imageList;
    m_mCollectionView->reloadData();
}

double RVChargebackImageCell::fittingHeight(double) {
    // Rounded up so the fractional tile is not cut: at 375 wide, 109 + 20 = 129.
    return std::ceil(tileSideForScreenWidth(DeviceProfile::current().screenWidth)) + 2 * kTopBottom;
}

void RVChargebackImageCell::layoutContentView() {
    UITableViewCell::layoutContentView();
    const int width = contentView()->width();
    const int side = int(std::ceil(tileSideForScreenWidth(DeviceProfile::current().screenWidth)));
    // Exactly one tile high, and scrolling is off, so a second line of tiles would not show.
    m_mCollectionView->setGeometry(int(kSide), int(kTopBottom), int(width - 2 * kSide), side);
}

int RVChargebackImageCell::numberOfItemsInSection(UICollectionView*, int) {
    return int(m_imageList.size());
}

UICollectionViewCell* RVChargebackImageCell::cellForItemAtIndexPath(UICollectionView* collectionView,
                                                                    const IndexPath& indexPath) {
    auto* cell =
        static_cast<RVChargebackImageItemCell*>(collectionView->dequeueReusableCellWithReuseIdentifier(
            QStringLiteral("RVChargebackImageItemCell"), indexPath));
    // value() gives a null pointer for a row outside the list, so a stale index is skipped and not
    // dereferenced.
    if (const auto item = m_imageList.value(indexPath.row)) {
        cell->configImageItem(*item);
    }
    return cell;
}

void RVChargebackImageCell::didSelectItemAtIndexPath(UICollectionView* collectionView,
                                                     const IndexPath& indexPath) {
    // Done before the block runs, so the tile does not stay selected whatever the block goes on to
    // do. The add tile takes the same path; the receiver tells it apart by the item's isDefalut.
    collectionView->deselectItemAtIndexPath(indexPath, true);
    if (const auto item = m_imageList.value(indexPath.row); item && m_didClickImageItemCellBlock) {
        m_didClickImageItemCellBlock(item);
    }
}

/*
 * Lays out the quick-menu chips in one horizontally scrolling collection view. configDataList
 * stores the items and asks for a reload; the collection view then calls back for the count, the
 * size and the cell of each index, all answered from m_dataList. The view is its own data source
 * and delegate, so it detaches itself before it is destroyed.
 */
#include "RVInputMenuView.h"

#include "RVInputMenuCell.h"
#include "UICollectionView.h"
#include "UICollectionViewFlowLayout.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIView.h"

#include <QFontMetricsF>

namespace {
const QString kCellIdentifier = QStringLiteral("RVInputMenuCell");
constexpr double kChipSpacing = 9;
constexpr double kMeasureWidth = 100;
// The text's measured width, one point of rounding slack and the icon with its margins.
constexpr double kChipExtraWidth = 1 + 40;
} // namespace

RVInputMenuView::RVInputMenuView(QWidget* parent) : QWidget(parent) {
    auto layout = std::make_shared<UICollectionViewFlowLayout>();
    layout->setScrollDirection(UICollectionViewScrollDirection::Horizontal);
    // With 7 above and below, a row 40 high holds exactly one chip of 26.
    layout->setSectionInset(UIEdgeInsets{7, 10, 7, 10});
    layout->setMinimumLineSpacing(kChipSpacing);
    layout->setMinimumInteritemSpacing(kChipSpacing);
    m_collectionView = new UICollectionView(layout, this);
    m_collectionView->setShowsHorizontalScrollIndicator(false);
    m_collectionView->setShowsVerticalScrollIndicator(false);
    m_collectionView->setDataSource(this);
    m_collectionView->setDelegate(this);
    m_collectionView->registerClass<RVInputMenuCell>(kCellIdentifier);
    UIView::setBackgroundColor(this, UIColorXXKit::chatBackgroundColor());
    UIView::setBackgroundColor(m_collectionView, UIColorXXKit::chatBackgroundColor());
    setAccessibleName(QStringLiteral("快捷菜单"));
}

// The collection view is a child, deleted only in QWidget's destructor, when the data source and
// delegate parts of this object are already gone. Clearing both pointers here keeps it from
// calling into them.
RVInputMenuView::~RVInputMenuView() {
    if (m_collectionView) {
        m_collectionView->setDataSource(nullptr);
        m_collectionView->setDelegate(nullptr);
    }
}

void RVInputMenuView::configDataList(const QList<RVInputMenuItem>& list) {
    // The list must be stored before the reload, since the callbacks read it.
    m_dataList = list;
    m_collectionView->reloadData();
}

// A title measured 24 wide gives a chip of 65 by 26. The font must be the one RVInputMenuCell sets
// on its label, or the text won't fit its chip.
QSizeF RVInputMenuView::chipSize(const RVInputMenuItem& item) {
    const QFontMetricsF metrics(UIFontCustomFont::systemFontOfSize(12));
    const QRectF box = metrics.boundingRect(QRectF(0, 0, kMeasureWidth, kChipHeight),
                                            Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, item.title());
    return {box.width() + kChipExtraWidth, kChipHeight};
}

void RVInputMenuView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_collectionView->setGeometry(rect());
}

int RVInputMenuView::numberOfItemsInSection(UICollectionView*, int) {
    return int(m_dataList.size());
}

UICollectionViewCell* RVInputMenuView::cellForItemAtIndexPath(UICollectionView* collectionView,
                                                              const IndexPath& indexPath) {
    // The cast holds because RVInputMenuCell is the class registered under this identifier.
    auto* cell = static_cast<RVInputMenuCell*>(
        collectionView->dequeueReusableCellWithReuseIdentifier(kCellIdentifier, indexPath));
    cell->configCell(m_dataList.at(indexPath.item()));
    return cell;
}

QSizeF RVInputMenuView::sizeForItemAtIndexPath(UICollectionView*, const IndexPath& indexPath) {
    return chipSize(m_dataList.at(indexPath.item()));
}

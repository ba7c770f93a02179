/*
 * Builds and drives the horizontally paged picture list. The constructor sets up the layout, cell
 * class, data source and delegate; the owner then gives the list its frame through layout and its
 * position through scrollToPage. Scrolling to a page and reading a page back from an offset share
 * one stride, the screen width plus the gap, so they must change together. The page width comes
 * from the device profile, not from the bounds passed to layout.
 */
#include "RVPhotoPreviewPages.h"

#include "DeviceProfile.h"
#include "RVPhotoPickerPreviewCell.h"
#include "UICollectionView.h"
#include "UICollectionViewFlowLayout.h"

#include <algorithm>
#include <cmath>

namespace {

// Half the gap, 10, serves both as section inset and as overhang beyond each screen edge. The two
// cancel out, which puts a resting page at screen x 0.
constexpr int kSideInset = RVPhotoPreviewPages::kPageSpacing / 2;

double pageWidth() {
    return DeviceProfile::current().screenSize().width();
}

} // namespace

RVPhotoPreviewPages::RVPhotoPreviewPages(QWidget* parent, UICollectionViewDataSource* dataSource,
                                         UICollectionViewDelegate* delegate)
    : m_flowLayout(std::make_shared<UICollectionViewFlowLayout>()) {
    m_flowLayout->setScrollDirection(UICollectionViewScrollDirection::Horizontal);
    m_flowLayout->setItemSize(QSizeF(DeviceProfile::current().screenSize()));
    m_flowLayout->setMinimumLineSpacing(kPageSpacing);
    m_flowLayout->setMinimumInteritemSpacing(0);
    m_flowLayout->setSectionInset({0, double(kSideInset), 0, double(kSideInset)});
    m_collectionView = new UICollectionView(m_flowLayout, parent);
    m_collectionView->setPagingEnabled(true);
    m_collectionView->setShowsHorizontalScrollIndicator(false);
    m_collectionView->setShowsVerticalScrollIndicator(false);
    m_collectionView->setAlwaysBounceVertical(false);
    m_collectionView->setAllowsSelection(false);
    m_collectionView->registerClass<RVPhotoPickerPreviewCell>(RVPhotoPickerPreviewCell::kReuseIdentifier);
    m_collectionView->setDataSource(dataSource);
    m_collectionView->setDelegate(delegate);
}

RVPhotoPreviewPages::~RVPhotoPreviewPages() = default;

void RVPhotoPreviewPages::layout(const QRect& bounds) {
    // For bounds 375 wide the list is 395 wide, exactly one page plus its gap, so paging by the
    // list's own width lands on whole pages.
    m_collectionView->setGeometry(bounds.x() - kSideInset, bounds.y(), bounds.width() + 2 * kSideInset,
                                  bounds.height());
}

void RVPhotoPreviewPages::scrollToPage(int index) {
    m_collectionView->setContentOffset(QPointF(pageWidth() * index + index * kPageSpacing, 0));
}

int RVPhotoPreviewPages::pageIndexForOffset(double offsetX, int count) {
    const double page = pageWidth() + kPageSpacing;
    // Adding half a stride before truncating rounds to the nearest page: with a stride of 395,
    // offset 190 gives page 0 and offset 200 gives page 1.
    const int index = int(std::trunc((offsetX + page / 2) / page));
    // The inner max keeps the upper bound at 0 for an empty list, as clamp needs low <= high.
    // Offsets past either end stay on the first or last page.
    return std::clamp(index, 0, std::max(0, count - 1));
}

RVPhotoPickerPreviewCell* RVPhotoPreviewPages::cellAtIndex(int index, int count) const {
    if (index < 0 || index >= count) {
        return nullptr;
    }
    return qobject_cast<RVPhotoPickerPreviewCell*>(m_collectionView->cellForItemAtIndexPath({0, index}));
}

RVPhotoPickerPreviewCell* RVPhotoPreviewPages::dequeuePage(const IndexPath& indexPath,
                                                           const RVPhotoItemPtr& item, int count) const {
    // The static_cast relies on the constructor having registered this cell class under the same
    // identifier.
    auto* cell =
        static_cast<RVPhotoPickerPreviewCell*>(m_collectionView->dequeueReusableCellWithReuseIdentifier(
            RVPhotoPickerPreviewCell::kReuseIdentifier, indexPath));
    cell->setModel(item);
    cell->setAccessibleName(QStringLiteral("照片 %1/%2").arg(indexPath.item() + 1).arg(count));
    return cell;
}

void RVPhotoPreviewPages::pageWillDisplay(UICollectionViewCell* cell) {
    if (auto* page = qobject_cast<RVPhotoPickerPreviewCell*>(cell)) {
        page->resetScale();
    }
}

void RVPhotoPreviewPages::pageDidEndDisplaying(UICollectionViewCell* cell) {
    if (auto* page = qobject_cast<RVPhotoPickerPreviewCell*>(cell)) {
        page->cancelRequest();
    }
}

/*
 * Shows a flat list of functions as horizontally scrolling pages, one collection section per page.
 * The grid asks for slots column by column while the list reads row by row, so each slot goes
 * through p_transformIndex() before the list is consulted. Page dots and grid are kept in step
 * both ways: a dot request scrolls the grid, and a finished swipe updates the dots. Taps travel
 * from the cell's click block to the delegate.
 */
#include "WQMoreMenuView.h"

#include "DeviceProfile.h"
#include "UICollectionView.h"
#include "UICollectionViewFlowLayout.h"
#include "UIColorXXKit.h"
#include "UIView.h"
#include "WQMoreMenuCell.h"
#include "WQMoreMenuViewDelegate.h"
#include "WQpagecontrol.h"

namespace {
const QString kCellIdentifier = QStringLiteral("WQMoreMenuCell");
constexpr double kPageMargin = 12;
constexpr double kColumnGap = 0.5;
constexpr int kGridTopInset = 4;
constexpr int kGridBottomInset = 12;
constexpr int kPageControlTop = 215;
constexpr int kPageControlHeight = 16;

double screenWidth() {
    return DeviceProfile::current().screenWidth;
}
} // namespace

WQMoreMenuView::WQMoreMenuView(QWidget* parent) : QWidget(parent) {
    UIView::setBackgroundColor(this, UIColorXXKit::chatBackgroundColor());
    auto layout = std::make_shared<UICollectionViewFlowLayout>();
    layout->setScrollDirection(UICollectionViewScrollDirection::Horizontal);
    // Four columns share what the two page margins leave: on a 375-point screen, (375 - 24) * 0.25
    // = 87.75 each.
    layout->setItemSize(QSizeF(double(float((screenWidth() - 2 * kPageMargin) * 0.25f)), kItemHeight));
    layout->setMinimumInteritemSpacing(0);
    layout->setMinimumLineSpacing(kColumnGap);
    layout->setHeaderReferenceSize(QSizeF(kPageMargin, kPageMargin));
    layout->setFooterReferenceSize(QSizeF(kPageMargin, kPageMargin));
    m_collectionView = new UICollectionView(layout, this);
    UIView::setBackgroundColor(m_collectionView, UIColorXXKit::chatBackgroundColor());
    // The insets leave 210 - 4 - 12 = 194 points, enough for two 96-point rows but not three.
    // p_transformIndex() relies on exactly two slots per column, so change these sizes together.
    m_collectionView->setContentInset(UIEdgeInsets{kGridTopInset, 0, kGridBottomInset, 0});
    m_collectionView->setPagingEnabled(true);
    m_collectionView->setShowsHorizontalScrollIndicator(false);
    m_collectionView->setShowsVerticalScrollIndicator(false);
    m_collectionView->setDataSource(this);
    m_collectionView->setDelegate(this);
    m_collectionView->registerClass<WQMoreMenuCell>(kCellIdentifier);

    m_pageControl = new WQpagecontrol(this);
    m_pageControl->setPageIndicatorColor(UIColorXXKit::textPlaceholderColor());
    m_pageControl->setCurrentPageIndicatorColor(UIColorXXKit::textBlackColor());
    m_pageControl->setPageRequestHandler([this](int page) { pageControlChanged(page); });
    setAccessibleName(QStringLiteral("更多功能"));
    resize(int(screenWidth()), kHeight);
}

WQMoreMenuView::~WQMoreMenuView() {
    // The grid is a child that QWidget's destructor deletes, after this class's data source and
    // delegate parts are gone; clearing both keeps it from calling back into them.
    if (m_collectionView) {
        m_collectionView->setDataSource(nullptr);
        m_collectionView->setDelegate(nullptr);
    }
}

void WQMoreMenuView::setDataSource(const QList<WQMoreMenuItem>& items) {
    // The list must be stored before the reload, because the section count and the cells are read
    // from it.
    m_dataSource = items;
    reloadData();
    m_pageControl->setNumberOfPages(int((items.size() + kItemsPerPage - 1) / kItemsPerPage));
}

void WQMoreMenuView::reloadData() {
    m_collectionView->reloadData();
}

void WQMoreMenuView::reset() {
    m_collectionView->setContentOffset(QPointF(0, m_collectionView->contentOffset().y()), false);
    m_pageControl->setCurrentPage(0);
}

void WQMoreMenuView::pageControlChanged(int page) {
    m_pageControl->setCurrentPage(page);
    const QRectF target(m_collectionView->width() * page, 0, m_collectionView->width(),
                        m_collectionView->height());
    m_collectionView->scrollRectToVisible(target, true);
}

quint64 WQMoreMenuView::p_transformIndex(quint64 index) {
    // Slot n sits in row n % 2 and column (n / 2) % 4 of its page, and a row holds four items. The
    // mask keeps the page's first index. Slots 0, 1, 2, 3 show items 0, 4, 1, 5; slot 10 shows 8 +
    // 0 * 4 + 1 = 9.
    return (index & ~quint64(7)) + (index % 2) * 4 + (index / 2) % 4;
}

std::optional<WQMoreMenuItem> WQMoreMenuView::itemAtSlot(int section, int row) const {
    const quint64 index = p_transformIndex(quint64(section) * kItemsPerPage + quint64(row));
    // The last page still has eight slots: with 9 items, slot 9 maps to index 12 and stays empty.
    if (index >= quint64(m_dataSource.size())) {
        return std::nullopt;
    }
    return m_dataSource.at(qsizetype(index));
}

int WQMoreMenuView::numberOfSectionsInCollectionView(UICollectionView*) {
    return int((m_dataSource.size() + kItemsPerPage - 1) / kItemsPerPage);
}

int WQMoreMenuView::numberOfItemsInSection(UICollectionView*, int) {
    return kItemsPerPage;
}

UICollectionViewCell* WQMoreMenuView::cellForItemAtIndexPath(UICollectionView* collectionView,
                                                             const IndexPath& indexPath) {
    auto* cell = static_cast<WQMoreMenuCell*>(
        collectionView->dequeueReusableCellWithReuseIdentifier(kCellIdentifier, indexPath));
    cell->setItem(itemAtSlot(indexPath.section, indexPath.row));
    // The block lives in the cell, so it holds the view weakly; the delegate is looked up at the
    // tap, which lets it change after cells are filled.
    QPointer<WQMoreMenuView> weakSelf(this);
    cell->setClickBlock([weakSelf](const WQMoreMenuItem& item) {
        if (weakSelf && weakSelf->m_delegate) {
            weakSelf->m_delegate->didClickMoreMenuFunctionItem(item);
        }
    });
    return cell;
}

void WQMoreMenuView::scrollViewDidEndDecelerating(UIScrollView* scrollView) {
    // Dividing by the screen width matches the grid's width from layoutSubviews(): offset 750 on a
    // 375-point screen is page 2, counted from 0.
    m_pageControl->setCurrentPage(int(scrollView->contentOffset().x() / screenWidth()));
}

void WQMoreMenuView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutSubviews();
}

void WQMoreMenuView::layoutSubviews() {
    const int w = int(screenWidth());
    m_collectionView->setGeometry(0, 0, w, kGridHeight);
    m_pageControl->setGeometry(width() / 2 - w / 2, kPageControlTop, w, kPageControlHeight);
}

/*
 * Declares the table cell that wraps a small collection view of picture tiles. The owner supplies
 * the items and a tap block; the cell keeps both and answers the collection view's questions from
 * its list.
 */
#pragma once

#include "RVChargebackImageItem.h"
#include "UICollectionViewDataSource.h"
#include "UICollectionViewDelegate.h"
#include "UITableViewCell.h"

#include <QList>

#include <functional>

class UICollectionView;

// The feedback form's picture row: one line of up to three square tiles.
class RVChargebackImageCell : public UITableViewCell,
                              public UICollectionViewDataSource,
                              public UICollectionViewDelegate {
    Q_OBJECT
public:
    using ImageBlock = std::function<void(const RVChargebackImageItemPtr& item)>;

    explicit RVChargebackImageCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                                   const QString& reuseIdentifier = QStringLiteral("RVChargebackImageCell"));

    // Replaces the whole list and reloads. The items are shared pointers, so a later change to an
    // item is seen here but drawn after the next call.
    void configImageCell(const QList<RVChargebackImageItemPtr>& imageList);
    void setDidClickImageItemCellBlock(ImageBlock block) { m_didClickImageItemCellBlock = std::move(block); }

    [[nodiscard]] UICollectionView* mCollectionView() const { return m_mCollectionView; }
    // Ignores the given width: the height follows from the device's screen width, as the tile size
    // does.
    [[nodiscard]] double fittingHeight(double width) override;
    // (W - 40 - 6) / 3 - 1 for a screen W points wide.
    [[nodiscard]] static double tileSideForScreenWidth(double screenWidth);

    int numberOfItemsInSection(UICollectionView* collectionView, int section) override;
    UICollectionViewCell* cellForItemAtIndexPath(UICollectionView* collectionView,
                                                 const IndexPath& indexPath) override;
    // Hands the item to the block; without a block, a tap only clears the selection.
    void didSelectItemAtIndexPath(UICollectionView* collectionView, const IndexPath& indexPath) override;

protected:
    void layoutContentView() override;

private:
    UICollectionView* m_mCollectionView = nullptr;
    QList<RVChargebackImageItemPtr> m_imageList;
    ImageBlock m_didClickImageItemCellBlock;
};

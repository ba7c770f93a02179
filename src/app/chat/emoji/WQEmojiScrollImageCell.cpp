/*
 * Shows the stickers of one group in a grid and reports the one tapped. configCollect stores the
 * group, copies its row, sets the layout for its type and reloads. The collection view then asks
 * for cells, whose class depends on the same type. A tap passes through tapItem, where the cell on
 * show can refuse it before the delegate hears of it.
 */
#include "WQEmojiScrollImageCell.h"

#include "DeviceProfile.h"
#include "UICollectionView.h"
#include "UICollectionViewFlowLayout.h"
#include "UIColorXXKit.h"
#include "WQEmojiImageItemCell.h"
#include "WQEmojiImageTitleItemCell.h"

namespace {
constexpr int kNarrowScreen = 320;
const QString kImageCellID = QStringLiteral("WQEmojiImageItemCell");
const QString kTitleCellID = QStringLiteral("WQEmojiImageTitleItemCell");

// Decides both the item size and the cell class, so the two cannot disagree about a type.
[[nodiscard]] bool isTitled(qint64 type) {
    return type == 2 || type == 6;
}
} // namespace

WQEmojiScrollImageCell::WQEmojiScrollImageCell(const QString& reuseIdentifier, QWidget* parent)
    : UICollectionViewCell(reuseIdentifier, parent),
      m_layout(std::make_shared<UICollectionViewFlowLayout>()) {
    m_layout->setScrollDirection(UICollectionViewScrollDirection::Vertical);
    m_collectionView = new UICollectionView(m_layout, contentView());
    m_collectionView->setShowsHorizontalScrollIndicator(false);
    // The keyboard's colour shows through what the platform draws clear.
    m_collectionView->setBackgroundColor(UIColorXXKit::chatBackgroundColor());
    m_collectionView->registerClass<WQEmojiImageItemCell>(kImageCellID);
    m_collectionView->registerClass<WQEmojiImageTitleItemCell>(kTitleCellID);
    m_collectionView->setDataSource(this);
    m_collectionView->setDelegate(this);
    // Gives the layout its sizes before there is a group; configCollect sets them again for the
    // group's type.
    applyLayoutForType(0);
}

// Both branches set item size, line spacing and insets, so nothing of the previous type's layout
// remains.
void WQEmojiScrollImageCell::applyLayoutForType(qint64 type) {
    const bool wide = DeviceProfile::current().screenWidth > kNarrowScreen;
    m_layout->setMinimumInteritemSpacing(wide ? 5 : 0);
    if (isTitled(type)) {
        // Four to a row on a 320 screen take the whole width, 4 * 80 = 320, which is why narrow
        // screens get no side insets or spacing.
        m_layout->setItemSize({80, 67});
        m_layout->setMinimumLineSpacing(0);
        m_layout->setSectionInset(wide ? UIEdgeInsets{0, 6, 10, 6} : UIEdgeInsets{0, 0, 10, 0});
        return;
    }
    // At 320 the side insets leave 290, and four stickers take 272. At 375 they leave 345, and
    // four with spacing of 5 take 287.
    m_layout->setItemSize({68, 68});
    m_layout->setMinimumLineSpacing(15);
    m_layout->setSectionInset(type == 3 || type == 4 ? UIEdgeInsets{20, 15, 20, 15}
                                                     : UIEdgeInsets{10, 15, 10, 15});
}

void WQEmojiScrollImageCell::configCollect(std::shared_ptr<const WQEmojiGroup> group, bool scrollToTop) {
    // Compares pointers, not contents: a rebuilt group with equal stickers is loaded again. For
    // the same object the return comes before the scroll, so scrollToTop has no effect then.
    if (group == m_emojiGroup) {
        return;
    }
    m_emojiGroup = std::move(group);
    if (scrollToTop) {
        m_collectionView->setContentOffset({0, 0}, false);
    }
    m_dataSource = m_emojiGroup ? m_emojiGroup->data : WQEmojiRow{};
    // The group, row and layout must all be in place before the reload, since the cells are chosen
    // and sized from them.
    applyLayoutForType(m_emojiGroup ? m_emojiGroup->type : 0);
    m_collectionView->reloadData();
}

void WQEmojiScrollImageCell::reset() {
    m_collectionView->setContentOffset({0, 0}, false);
}

void WQEmojiScrollImageCell::tapItem(int item) {
    if (item < 0 || item >= m_dataSource.size() || !m_delegate) {
        return;
    }
    // Asks the cell itself whether it takes touches. If there is no cell for the item, or it is of
    // another class, the cast gives null and the pick goes through.
    if (auto* cell = qobject_cast<WQEmojiBaseCell*>(
            m_collectionView->cellForItemAtIndexPath(IndexPath::forItem(item, 0)));
        cell && !cell->takesTouches()) {
        return;
    }
    m_delegate->didClickEmojiFace(m_dataSource.at(item));
}

void WQEmojiScrollImageCell::resizeEvent(QResizeEvent* event) {
    UICollectionViewCell::resizeEvent(event);
    m_collectionView->setGeometry(contentView()->rect());
}

int WQEmojiScrollImageCell::numberOfItemsInSection(UICollectionView*, int) {
    return int(m_dataSource.size());
}

UICollectionViewCell* WQEmojiScrollImageCell::cellForItemAtIndexPath(UICollectionView* collectionView,
                                                                     const IndexPath& indexPath) {
    // The row is not checked here: it must lie below the count numberOfItemsInSection gave, so the
    // row list must not change without a reload.
    const auto& item = m_dataSource.at(indexPath.row);
    if (m_emojiGroup && isTitled(m_emojiGroup->type)) {
        auto* cell = static_cast<WQEmojiImageTitleItemCell*>(
            collectionView->dequeueReusableCellWithReuseIdentifier(kTitleCellID, indexPath));
        cell->setEmojiItem(item);
        return cell;
    }
    auto* cell = static_cast<WQEmojiImageItemCell*>(
        collectionView->dequeueReusableCellWithReuseIdentifier(kImageCellID, indexPath));
    cell->configEmoji(item);
    return cell;
}

void WQEmojiScrollImageCell::didSelectItemAtIndexPath(UICollectionView* collectionView,
                                                      const IndexPath& indexPath) {
    collectionView->deselectItemAtIndexPath(indexPath, false);
    tapItem(indexPath.row);
}

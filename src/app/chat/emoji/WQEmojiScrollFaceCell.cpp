/*
 * Builds one scrolling page of faces from a group and passes taps and the delete key to the
 * delegate. The section list is the shared state: setEmojiGroup fills it and reloads, then the
 * data source methods answer the collection view from it, with the list index serving as the
 * section number. A tap goes from the collection view through didSelectItemAtIndexPath to tapItem,
 * which looks the face up in the same list. The delete key floats over the faces, and a footer
 * under the last section leaves room for it.
 */
#include "WQEmojiScrollFaceCell.h"

#include "DeviceProfile.h"
#include "ImageAssets.h"
#include "ImageUtilities.h"
#include "RVButton.h"
#include "UICollectionView.h"
#include "UICollectionViewFlowLayout.h"
#include "UICollectionViewLayout.h"
#include "UIColorXXKit.h"
#include "WQEmojiFaceHeadView.h"
#include "WQEmojiFaceItemCell.h"

namespace {
constexpr double kFaceSide = 45;
constexpr double kHeaderHeight = 26;
// The delete key is 30 high and sits 10 above the bottom, so it covers the lowest 40. A footer of
// 44 lets the last row scroll clear of it.
constexpr double kFooterHeight = 44;
constexpr int kNarrowScreen = 320;
const QString kFaceCellID = QStringLiteral("WQEmojiFaceItemCell");

// Titles go by position, so they are right only while section 0 is the recent row, 1 the faces and
// 2 the system emoji. setEmojiGroup keeps that order.
[[nodiscard]] QString sectionTitle(int section) {
    if (section == 0) {
        return QStringLiteral("常用表情");
    }
    return section == 1 ? QStringLiteral("全部表情") : QStringLiteral("emoji表情");
}
} // namespace

WQEmojiScrollFaceCell::WQEmojiScrollFaceCell(const QString& reuseIdentifier, QWidget* parent)
    : UICollectionViewCell(reuseIdentifier, parent) {
    const int screenWidth = DeviceProfile::current().screenWidth;
    const bool wide = screenWidth > kNarrowScreen;
    auto layout = std::make_shared<UICollectionViewFlowLayout>();
    layout->setScrollDirection(UICollectionViewScrollDirection::Vertical);
    layout->setItemSize({kFaceSide, kFaceSide});
    layout->setMinimumLineSpacing(0);
    // Seven faces a row on every width from 320 points up.
    layout->setMinimumInteritemSpacing(wide ? (screenWidth - 315.0 - 18.0) / 7.0 - 1.0 : 0.0);
    // The two insets of 9 are the 18 taken off in the spacing above, and 315 is seven faces of 45.
    // At a width of 375 the spacing is (375 - 315 - 18) / 7 - 1 = 5. Seven faces then need 315 + 6
    // * 5 = 345 of the 357 between the insets, and an eighth would need 395. At 320 there is
    // neither inset nor spacing, and 315 still fits.
    layout->setSectionInset(wide ? UIEdgeInsets{0, 9, 0, 9} : UIEdgeInsets{});
    layout->setHeaderReferenceSize({double(screenWidth), kHeaderHeight});

    m_collectionView = new UICollectionView(layout, contentView());
    m_collectionView->setShowsHorizontalScrollIndicator(false);
    // The keyboard's colour shows through what the platform draws clear.
    m_collectionView->setBackgroundColor(UIColorXXKit::chatBackgroundColor());
    // The identifiers registered here must match those dequeued later, because the dequeued views
    // are cast to these classes with static_cast.
    m_collectionView->registerClass<WQEmojiFaceItemCell>(kFaceCellID);
    m_collectionView->registerSupplementaryClass(
        UICollectionElementKindSectionHeader, kHeaderID,
        [](const QString& id) -> UICollectionReusableView* { return new WQEmojiFaceHeadView(id); });
    m_collectionView->registerSupplementaryClass(
        UICollectionElementKindSectionFooter, kFooterID,
        [](const QString& id) -> UICollectionReusableView* { return new UICollectionReusableView(id); });
    m_collectionView->setDataSource(this);
    m_collectionView->setDelegate(this);

    // A child of the content view rather than of the collection view, so the key stays in place
    // while the faces scroll.
    m_deleteButton = new RVButton(contentView());
    m_deleteButton->setImageNamed(QStringLiteral("icon_chatting_input_delete_normal"));
    m_deleteButton->setBackgroundImage(image_utilities::imageWithColor(Qt::white));
    m_deleteButton->setBackgroundImage(
        image_utilities::imageWithColor(UIColorXXKit::colorWithHexString(QStringLiteral("F6F6F6"))),
        RVButton::State::Highlighted);
    // Half the key's height of 30, which makes its ends round.
    m_deleteButton->setCornerRadius(15);
    m_deleteButton->setAccessibleName(QStringLiteral("删除"));
    // The delegate is looked up at each click, so it can be set, changed or cleared after
    // construction.
    connect(m_deleteButton, &RVButton::clicked, this, [this] {
        if (m_delegate) {
            m_delegate->didClickDeleteBtn();
        }
    });
}

// A null group leaves the list empty, and the page then shows no sections.
void WQEmojiScrollFaceCell::setEmojiGroup(std::shared_ptr<const WQEmojiGroup> group) {
    m_emojiGroup = std::move(group);
    m_dataSource.clear();
    if (m_emojiGroup) {
        for (const WQEmojiRow* row :
             {&m_emojiGroup->recentData, &m_emojiGroup->data, &m_emojiGroup->emojiData}) {
            // Stopping here, instead of skipping the row, keeps positions and titles in step. If
            // the faces were empty and skipped, the system emoji would become section 1 and carry
            // the title of all faces.
            if (row->isEmpty()) {
                break;
            }
            m_dataSource.append(*row);
        }
    }
    m_collectionView->reloadData();
}

// Hides the key only. The footer's height does not depend on it, so the space under the last
// section stays.
void WQEmojiScrollFaceCell::configDeleteBtnShow(bool show) {
    m_deleteButton->setVisible(show);
}

void WQEmojiScrollFaceCell::reset() {
    m_collectionView->setContentOffset({0, 0}, false);
}

// Public, so the path is checked in full: a section or row outside the list does nothing, and
// neither does a tap without a delegate.
void WQEmojiScrollFaceCell::tapItem(const IndexPath& indexPath) {
    if (indexPath.section < 0 || indexPath.section >= m_dataSource.size()) {
        return;
    }
    const WQEmojiRow& row = m_dataSource.at(indexPath.section);
    if (indexPath.row < 0 || indexPath.row >= row.size() || !m_delegate) {
        return;
    }
    m_delegate->didClickEmojiFace(row.at(indexPath.row));
}

void WQEmojiScrollFaceCell::resizeEvent(QResizeEvent* event) {
    UICollectionViewCell::resizeEvent(event);
    const QRect bounds = contentView()->rect();
    m_collectionView->setGeometry(bounds);
    // The key is 58 by 30, 10 from the right and bottom edges. On a page 375 by 203 its corner is
    // at 307, 163.
    m_deleteButton->setGeometry(bounds.width() - 10 - 58, bounds.height() - 10 - 30, 58, 30);
    // The collection view fills the same area, so the key must be on top to be seen and clicked.
    m_deleteButton->raise();
}

int WQEmojiScrollFaceCell::numberOfSectionsInCollectionView(UICollectionView*) {
    return int(m_dataSource.size());
}

int WQEmojiScrollFaceCell::numberOfItemsInSection(UICollectionView*, int section) {
    return section < m_dataSource.size() ? int(m_dataSource.at(section).size()) : 0;
}

UICollectionViewCell* WQEmojiScrollFaceCell::cellForItemAtIndexPath(UICollectionView* collectionView,
                                                                    const IndexPath& indexPath) {
    auto* cell = static_cast<WQEmojiFaceItemCell*>(
        collectionView->dequeueReusableCellWithReuseIdentifier(kFaceCellID, indexPath));
    if (indexPath.section < m_dataSource.size() &&
        indexPath.row < m_dataSource.at(indexPath.section).size()) {
        cell->setEmojiItem(m_dataSource.at(indexPath.section).at(indexPath.row));
    }
    return cell;
}

UICollectionReusableView*
WQEmojiScrollFaceCell::viewForSupplementaryElementOfKind(UICollectionView* collectionView,
                                                         const QString& kind, const IndexPath& indexPath) {
    if (kind == UICollectionElementKindSectionFooter) {
        return collectionView->dequeueReusableSupplementaryViewOfKind(kind, kFooterID, indexPath);
    }
    // Any kind other than the footer is taken for a header. Headers are reused between sections,
    // so the title is set on each request.
    auto* header = static_cast<WQEmojiFaceHeadView*>(
        collectionView->dequeueReusableSupplementaryViewOfKind(kind, kHeaderID, indexPath));
    header->setBackgroundColor(UIColorXXKit::chatBackgroundColor());
    header->setTitleS(sectionTitle(indexPath.section));
    return header;
}

void WQEmojiScrollFaceCell::didSelectItemAtIndexPath(UICollectionView* collectionView,
                                                     const IndexPath& indexPath) {
    // Deselects at once, so no face stays marked after its tap.
    collectionView->deselectItemAtIndexPath(indexPath, false);
    tapItem(indexPath);
}

QSizeF WQEmojiScrollFaceCell::referenceSizeForFooterInSection(UICollectionView*, int section) {
    // Only the last section gets the footer's height: of three sections, 0 and 1 get none and 2
    // gets 44.
    if (section == m_dataSource.size() - 1) {
        return {double(DeviceProfile::current().screenWidth), kFooterHeight};
    }
    return {0, 0};
}

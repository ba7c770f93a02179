/*
 * Runs a horizontal strip of group icons beside a send button and keeps track of the current
 * group. The bar is data source and delegate of its own collection view, where section 0 holds one
 * item per group. Taps arrive through didSelectItemAtIndexPath and go on to setCurIndexPath, which
 * tells the bar's delegate when the index changes. Page swipes arrive through scrollToIndex, which
 * moves the mark but tells nobody, so the two directions do not call each other in a circle.
 */
#include "WQEmojiMenuBottomBar.h"

#include "ImageUtilities.h"
#include "RVButton.h"
#include "UICollectionView.h"
#include "UICollectionViewFlowLayout.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIView.h"
#include "WQEmojiGroupCell.h"

namespace {
const QString kGroupCellID = QStringLiteral("WQEmojiGroupCell");
const QString kFooterID = QStringLiteral("footer");
constexpr int kSendWidth = 58;
constexpr int kSendHeight = 30;
} // namespace

WQEmojiMenuBottomBar::WQEmojiMenuBottomBar(QWidget* parent) : QWidget(parent) {
    UIView::setBackgroundColor(this, UIColorXXKit::chatBackgroundColor());
    m_sendButton = new RVButton(this);
    m_sendButton->setTitle(QStringLiteral("发送"));
    m_sendButton->setTitleFont(UIFontCustomFont::systemFontOfSize(15));
    m_sendButton->setTitleColor(Qt::white);
    m_sendButton->setTitleColor(Qt::white, RVButton::State::Highlighted);
    m_sendButton->setBackgroundImage(
        image_utilities::imageWithColor(UIColorXXKit::buttonNormalBackgroundColor()));
    m_sendButton->setBackgroundImage(
        image_utilities::imageWithColor(UIColorXXKit::buttonHighlightedBackgroundColor()),
        RVButton::State::Highlighted);
    m_sendButton->setCornerRadius(15);
    connect(m_sendButton, &RVButton::clicked, this, [this] {
        // The delegate is optional: with none set, a click does nothing.
        if (m_delegate) {
            m_delegate->emojiMenuBottomBarSendButtonDown(this);
        }
    });

    auto layout = std::make_shared<UICollectionViewFlowLayout>();
    layout->setScrollDirection(UICollectionViewScrollDirection::Horizontal);
    layout->setItemSize({45, 30});
    layout->setMinimumLineSpacing(5);
    m_collectionView = new UICollectionView(layout, this);
    m_collectionView->setContentInset({0, 10, 0, 10});
    // The keyboard's colour shows through what the platform draws clear.
    m_collectionView->setBackgroundColor(UIColorXXKit::chatBackgroundColor());
    m_collectionView->setShowsHorizontalScrollIndicator(false);
    m_collectionView->registerClass<WQEmojiGroupCell>(kGroupCellID);
    m_collectionView->registerSupplementaryClass(
        UICollectionElementKindSectionFooter, kFooterID,
        [](const QString& id) -> UICollectionReusableView* { return new UICollectionReusableView(id); });
    m_collectionView->setDataSource(this);
    m_collectionView->setDelegate(this);
}

void WQEmojiMenuBottomBar::setEmojiGroupData(const WQEmojiGroupList& groups) {
    // QList compares its shared pointers element by element: the same groups change nothing.
    if (groups == m_emojiGroupData) {
        return;
    }
    m_emojiGroupData = groups;
    m_collectionView->reloadData();
    // The first list that is not empty selects group 0 and reports it, so the delegate is called
    // back before this method returns. Later lists keep the current index and only mark it again
    // after the reload, without a report, even if another group now stands there.
    if (!m_emojiGroupData.isEmpty() && !m_curIndexPath) {
        setCurIndexPath(IndexPath::forItem(0, 0));
    } else if (m_curIndexPath && m_curIndexPath->row < m_emojiGroupData.size()) {
        m_collectionView->selectItemAtIndexPath(*m_curIndexPath, false, UICollectionViewScrollPosition::None);
    }
}

void WQEmojiMenuBottomBar::setCurIndexPath(const IndexPath& indexPath) {
    if (indexPath.row < 0 || indexPath.row >= m_emojiGroupData.size()) {
        return;
    }
    // Selection is applied before the comparison, so choosing the current group again still
    // restores its mark, though it is not reported a second time.
    m_collectionView->selectItemAtIndexPath(indexPath, false, UICollectionViewScrollPosition::None);
    if (m_curIndexPath == indexPath) {
        return;
    }
    // Stored before the delegate is called, so a callback that reads curIndexPath() sees the new
    // group.
    m_curIndexPath = indexPath;
    if (m_delegate) {
        m_delegate->emojiMenuBottomBar(this, m_emojiGroupData.at(indexPath.row), indexPath.row);
    }
}

void WQEmojiMenuBottomBar::scrollToIndex(int index) {
    if (index < 0 || index >= m_emojiGroupData.size()) {
        return;
    }
    const IndexPath path = IndexPath::forItem(index, 0);
    m_collectionView->selectItemAtIndexPath(path, false, UICollectionViewScrollPosition::None);
    if (m_curIndexPath == path) {
        return;
    }
    m_curIndexPath = path;
    // Centres the icon, which may lie outside the visible strip after a swipe. setCurIndexPath has
    // no such step.
    m_collectionView->scrollToItemAtIndexPath(path, UICollectionViewScrollPosition::CenteredHorizontally,
                                              true);
}

void WQEmojiMenuBottomBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The button is placed first because the strip ends at its left edge. At width 375 the button
    // starts at 375 - 10 - 58 = 307, and the strip is 307 wide.
    m_sendButton->setGeometry(width() - 10 - kSendWidth, 4, kSendWidth, kSendHeight);
    m_collectionView->setGeometry(0, 4, m_sendButton->x(), kSendHeight);
}

int WQEmojiMenuBottomBar::numberOfItemsInSection(UICollectionView*, int) {
    return int(m_emojiGroupData.size());
}

UICollectionViewCell* WQEmojiMenuBottomBar::cellForItemAtIndexPath(UICollectionView* collectionView,
                                                                   const IndexPath& indexPath) {
    // The cast holds because the constructor registered this identifier with WQEmojiGroupCell.
    auto* cell = static_cast<WQEmojiGroupCell*>(
        collectionView->dequeueReusableCellWithReuseIdentifier(kGroupCellID, indexPath));
    // value() gives a null pointer for a row outside the list, and the cell then shows itself
    // empty.
    cell->setEmojiGroup(m_emojiGroupData.value(indexPath.row));
    return cell;
}

UICollectionReusableView*
WQEmojiMenuBottomBar::viewForSupplementaryElementOfKind(UICollectionView* collectionView, const QString& kind,
                                                        const IndexPath& indexPath) {
    return collectionView->dequeueReusableSupplementaryViewOfKind(kind, kFooterID, indexPath);
}

void WQEmojiMenuBottomBar::didSelectItemAtIndexPath(UICollectionView*, const IndexPath& indexPath) {
    setCurIndexPath(indexPath);
}

QSizeF WQEmojiMenuBottomBar::referenceSizeForFooterInSection(UICollectionView*, int) {
    // Only a lone group gets a footer with any size; with two or more groups, or none, it takes no
    // room.
    return m_emojiGroupData.size() == 1 ? QSizeF(90, 30) : QSizeF(0, 0);
}

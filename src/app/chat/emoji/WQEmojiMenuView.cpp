/*
 * Joins a horizontally paged view of emoji groups to the bar below it and passes clicks on to one
 * delegate. Each group is a section with a single item as large as the view, so a page's index
 * path is item 0 of section n, while the bar uses item n of section 0. A choice in the bar jumps
 * to the page, and a swipe moves the bar's mark. m_shouldScrollToTopIndex carries a request to
 * show a sticker page from its top until that page is built or found, and -1 means none is
 * waiting.
 */
#include "WQEmojiMenuView.h"

#include "DeviceProfile.h"
#include "UICollectionView.h"
#include "UICollectionViewFlowLayout.h"
#include "UIColorXXKit.h"
#include "UIView.h"

namespace {
const QString kFacePageID = QStringLiteral("WQEmojiScrollFaceCell");
const QString kImagePageID = QStringLiteral("WQEmojiScrollImageCell");
} // namespace

WQEmojiMenuView::WQEmojiMenuView(QWidget* parent)
    : WQEmojiMenuView(QRect(0, 0, DeviceProfile::current().screenWidth, kHeight), parent) {}

WQEmojiMenuView::WQEmojiMenuView(const QRect& frame, QWidget* parent) : QWidget(parent) {
    // Qt holds back the resize event of a widget that is not yet shown, so resizeEvent runs after
    // initUI has made both children.
    setGeometry(frame);
    initUI();
}

void WQEmojiMenuView::initUI() {
    UIView::setBackgroundColor(this, UIColorXXKit::chatBackgroundColor());
    auto layout = std::make_shared<UICollectionViewFlowLayout>();
    layout->setScrollDirection(UICollectionViewScrollDirection::Horizontal);
    layout->setMinimumLineSpacing(0);
    layout->setMinimumInteritemSpacing(0);
    m_collectionView = new UICollectionView(layout, this);
    m_collectionView->setGeometry(0, 0, DeviceProfile::current().screenWidth, kPagesHeight);
    m_collectionView->setPagingEnabled(true);
    // The keyboard's colour shows through what the platform draws clear.
    m_collectionView->setBackgroundColor(UIColorXXKit::chatBackgroundColor());
    m_collectionView->setShowsHorizontalScrollIndicator(false);
    m_collectionView->setShowsVerticalScrollIndicator(false);
    m_collectionView->setDataSource(this);
    m_collectionView->setDelegate(this);
    m_emojiMenuBottomBar = new WQEmojiMenuBottomBar(this);
    m_emojiMenuBottomBar->setGeometry(0, kPagesHeight, DeviceProfile::current().screenWidth, kBarHeight);
    m_emojiMenuBottomBar->setDelegate(this);
    registerCellClass();
}

void WQEmojiMenuView::registerCellClass() {
    m_collectionView->registerClass<WQEmojiScrollFaceCell>(kFacePageID);
    m_collectionView->registerClass<WQEmojiScrollImageCell>(kImagePageID);
}

void WQEmojiMenuView::setEmojiGroupData(const WQEmojiGroupList& groups) {
    m_emojiGroupData = groups;
    m_collectionView->reloadData();
    // The pages must have the new groups before the bar does: on its first list the bar reports
    // group 0 at once, and that call scrolls the pages to section 0.
    m_emojiMenuBottomBar->setEmojiGroupData(m_emojiGroupData);
}

void WQEmojiMenuView::configEmojiDeleteBtnShow(bool show) {
    // There is no face page until cellForItemAtIndexPath has built one, and a call before then has
    // no effect.
    if (m_emojiCell) {
        m_emojiCell->configDeleteBtnShow(show);
    }
}

void WQEmojiMenuView::didClickEmojiFace(const std::shared_ptr<const WQEmoji>& emoji) {
    if (m_delegate) {
        m_delegate->emojiKeyboard(this, emoji);
    }
}

void WQEmojiMenuView::didClickDeleteBtn() {
    if (m_delegate) {
        m_delegate->emojiKeyboardDidClickDeleteBtn();
    }
}

void WQEmojiMenuView::emojiMenuBottomBar(WQEmojiMenuBottomBar*, const std::shared_ptr<const WQEmojiGroup>&,
                                         int index) {
    // Set before the scroll, so that a page built during it finds the request in
    // cellForItemAtIndexPath.
    m_shouldScrollToTopIndex = index;
    m_collectionView->scrollToItemAtIndexPath(IndexPath::forItem(0, index),
                                              UICollectionViewScrollPosition::Left, false);
    // A page already built just off screen is not asked for again: bring it to its top here.
    if (auto* page = qobject_cast<WQEmojiScrollImageCell*>(
            m_collectionView->cellForItemAtIndexPath(IndexPath::forItem(0, index)));
        page && m_shouldScrollToTopIndex == index) {
        page->reset();
        m_shouldScrollToTopIndex = -1;
    }
}

void WQEmojiMenuView::emojiMenuBottomBarSendButtonDown(WQEmojiMenuBottomBar*) {
    if (m_delegate) {
        m_delegate->emojiKeyboardSendButtonDown();
    }
}

void WQEmojiMenuView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The pages shrink when the view is lower than kPagesHeight, but the bar keeps its fixed top.
    m_collectionView->setGeometry(0, 0, width(), std::min(height(), kPagesHeight));
    m_emojiMenuBottomBar->setGeometry(0, kPagesHeight, width(), kBarHeight);
}

int WQEmojiMenuView::numberOfSectionsInCollectionView(UICollectionView*) {
    return int(m_emojiGroupData.size());
}

int WQEmojiMenuView::numberOfItemsInSection(UICollectionView*, int) {
    return 1;
}

UICollectionViewCell* WQEmojiMenuView::cellForItemAtIndexPath(UICollectionView* collectionView,
                                                              const IndexPath& indexPath) {
    const auto group = m_emojiGroupData.value(indexPath.section);
    // Only type 0 uses the face page; other types, and a null group from an index outside the
    // list, go to the sticker page.
    if (group && group->type == 0) {
        auto* page = static_cast<WQEmojiScrollFaceCell*>(
            collectionView->dequeueReusableCellWithReuseIdentifier(kFacePageID, indexPath));
        page->setDelegate(this);
        page->setEmojiGroup(group);
        // Remembered so that configEmojiDeleteBtnShow can reach the face page built last.
        m_emojiCell = page;
        return page;
    }
    auto* page = static_cast<WQEmojiScrollImageCell*>(
        collectionView->dequeueReusableCellWithReuseIdentifier(kImagePageID, indexPath));
    page->setDelegate(this);
    page->configCollect(group, indexPath.section == m_shouldScrollToTopIndex);
    // The request is used up here, so building the same page again later does not send it back to
    // its top.
    if (indexPath.section == m_shouldScrollToTopIndex) {
        m_shouldScrollToTopIndex = -1;
    }
    return page;
}

QSizeF WQEmojiMenuView::sizeForItemAtIndexPath(UICollectionView* collectionView, const IndexPath&) {
    return QSizeF(collectionView->size());
}

void WQEmojiMenuView::scrollViewWillEndDragging(UIScrollView* scrollView, QPointF,
                                                QPointF* targetContentOffset) {
    // Ignores other scroll views, and a width of 0, which the division below could not take.
    if (scrollView != m_collectionView || !targetContentOffset || m_collectionView->width() <= 0) {
        return;
    }
    // Uses the offset where the drag will come to rest, so the mark moves as the finger lifts.
    // With pages 375 wide, a target of 750 gives index 2.
    m_emojiMenuBottomBar->scrollToIndex(int(targetContentOffset->x() / m_collectionView->width()));
}

/*
 * Shows emoji groups as pages above a bottom bar and reports what the person does there to one
 * delegate. The widget implements the delegate interfaces of its pages and its bar, so picks,
 * deletes, group choices and sends come in through those overrides and leave through
 * WQEmojiMenuViewDelegate. It also serves as data source and delegate of the collection view, by
 * private inheritance, so outside code cannot use the keyboard in that role.
 */
#pragma once

#include "UICollectionViewDataSource.h"
#include "UICollectionViewDelegate.h"
#include "WQEmojiGroup.h"
#include "WQEmojiMenuBottomBar.h"
#include "WQEmojiScrollFaceCell.h"
#include "WQEmojiScrollImageCell.h"

#include <QPointer>
#include <QWidget>

class UICollectionView;
class WQEmojiMenuView;

// What the emoji keyboard tells the input bar. The keyboard sends the pick, the delete key and
// the send key; the other operations are declared for the input bar and never sent.
class WQEmojiMenuViewDelegate {
public:
    virtual ~WQEmojiMenuViewDelegate() = default;
    // Each operation has an empty default body, so an implementer overrides just those it acts on.
    virtual void emojiKeyboardDidTouchEmojiItem(WQEmojiMenuView* keyboard,
                                                const std::shared_ptr<const WQEmoji>& item,
                                                const QRectF& rect) {
        Q_UNUSED(keyboard);
        Q_UNUSED(item);
        Q_UNUSED(rect);
    }
    virtual void emojiKeyboardCancelTouchEmojiItem(WQEmojiMenuView* keyboard) { Q_UNUSED(keyboard); }
    // The item arrives as a reference to a shared pointer: copy the pointer to keep the emoji
    // beyond the call.
    virtual void emojiKeyboard(WQEmojiMenuView* keyboard, const std::shared_ptr<const WQEmoji>& item) {
        Q_UNUSED(keyboard);
        Q_UNUSED(item);
    }
    virtual void emojiKeyboardDidClickDeleteBtn() {}
    virtual void emojiKeyboardSendButtonDown() {}
    virtual void emojiKeyboardEmojiEditButtonDown() {}
    virtual void emojiKeyboardMyEmojiEditButtonDown() {}
    virtual void emojiKeyboardSelectedEmojiGroupType(WQEmojiMenuView* keyboard, qint64 type) {
        Q_UNUSED(keyboard);
        Q_UNUSED(type);
    }
};

// The emoji keyboard, 240 high and screen wide: one page per emoji group above the bottom bar.
// It holds the group list it shows (shared pointers to built groups), so a rebuild that
// replaces the data manager's list cannot free what a page is drawing.
class WQEmojiMenuView : public QWidget,
                        public WQEmojiScrollFaceCellDelegate,
                        public WQEmojiScrollImageCellDelegate,
                        public WQEmojiMenuBottomBarDelegate,
                        private UICollectionViewDataSource,
                        private UICollectionViewDelegate {
    Q_OBJECT
public:
    explicit WQEmojiMenuView(QWidget* parent = nullptr);
    WQEmojiMenuView(const QRect& frame, QWidget* parent);

    // The pointer is raw and not owned. Whoever sets it must set null, or another delegate, before
    // the old one is destroyed.
    void setDelegate(WQEmojiMenuViewDelegate* delegate) { m_delegate = delegate; }
    [[nodiscard]] WQEmojiMenuViewDelegate* delegate() const { return m_delegate; }
    void setEmojiGroupData(const WQEmojiGroupList& groups);
    // Returns the member itself, not a copy, so the reference lives no longer than the keyboard
    // and shows later changes to the list.
    [[nodiscard]] const WQEmojiGroupList& emojiGroupData() const { return m_emojiGroupData; }
    void configEmojiDeleteBtnShow(bool show);

    [[nodiscard]] UICollectionView* collectionView() const { return m_collectionView; }
    [[nodiscard]] WQEmojiMenuBottomBar* emojiMenuBottomBar() const { return m_emojiMenuBottomBar; }
    // May be null: the member is a QPointer, which clears itself when the cell is destroyed.
    [[nodiscard]] WQEmojiScrollFaceCell* emojiCell() const { return m_emojiCell; }
    [[nodiscard]] qint64 shouldScrollToTopIndex() const { return m_shouldScrollToTopIndex; }

    // Pages.
    void didClickEmojiFace(const std::shared_ptr<const WQEmoji>& emoji) override;
    // Comes from the face page's delegate alone. The pick above is declared with the same
    // signature by both page delegates, so that one override answers face pages and sticker pages
    // alike.
    void didClickDeleteBtn() override;
    // Bottom bar.
    void emojiMenuBottomBar(WQEmojiMenuBottomBar* bar, const std::shared_ptr<const WQEmojiGroup>& group,
                            int index) override;
    void emojiMenuBottomBarSendButtonDown(WQEmojiMenuBottomBar* bar) override;

    // The height is the sum of the two below, 203 + 37 = 240. Change one and another must follow.
    static constexpr int kHeight = 240;
    static constexpr int kPagesHeight = 203;
    static constexpr int kBarHeight = 37;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void initUI();
    void registerCellClass();
    int numberOfSectionsInCollectionView(UICollectionView* collectionView) override;
    int numberOfItemsInSection(UICollectionView* collectionView, int section) override;
    UICollectionViewCell* cellForItemAtIndexPath(UICollectionView* collectionView,
                                                 const IndexPath& indexPath) override;
    QSizeF sizeForItemAtIndexPath(UICollectionView* collectionView, const IndexPath& indexPath) override;
    void scrollViewWillEndDragging(UIScrollView* scrollView, QPointF velocity,
                                   QPointF* targetContentOffset) override;

    WQEmojiMenuViewDelegate* m_delegate = nullptr;
    WQEmojiGroupList m_emojiGroupData;
    UICollectionView* m_collectionView = nullptr;
    WQEmojiMenuBottomBar* m_emojiMenuBottomBar = nullptr;
    QPointer<WQEmojiScrollFaceCell> m_emojiCell;
    qint64 m_shouldScrollToTopIndex = 0;
};

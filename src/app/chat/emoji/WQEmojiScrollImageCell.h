/*
 * Declares the sticker page and the delegate that hears its picks. The owner sets a delegate, then
 * hands over groups with configCollect; the page keeps the group, a copy of its row and the layout
 * that it adjusts to the group's type.
 */
#pragma once

#include "UICollectionViewCell.h"
#include "UICollectionViewDataSource.h"
#include "UICollectionViewDelegate.h"
#include "WQEmojiGroup.h"

#include <memory>

class UICollectionView;
class UICollectionViewFlowLayout;

// The pick has the same signature as in the face page's delegate, so a class that inherits both,
// as WQEmojiMenuView does, answers them with one override.
class WQEmojiScrollImageCellDelegate {
public:
    virtual ~WQEmojiScrollImageCellDelegate() = default;
    virtual void didClickEmojiFace(const std::shared_ptr<const WQEmoji>& emoji) = 0;
};

// The page of a sticker group: one section of large stickers, titled for types 2 and 6.
class WQEmojiScrollImageCell : public UICollectionViewCell,
                               private UICollectionViewDataSource,
                               private UICollectionViewDelegate {
    Q_OBJECT
public:
    explicit WQEmojiScrollImageCell(const QString& reuseIdentifier = {}, QWidget* parent = nullptr);

    // Not owned: clear it before the delegate is destroyed.
    void setDelegate(WQEmojiScrollImageCellDelegate* delegate) { m_delegate = delegate; }
    [[nodiscard]] WQEmojiScrollImageCellDelegate* delegate() const { return m_delegate; }
    // Does nothing for the group already shown (the same object).
    void configCollect(std::shared_ptr<const WQEmojiGroup> group, bool scrollToTop);
    // Scrolls back to the top without animation; the group stays.
    void reset();

    [[nodiscard]] UICollectionView* collectionView() const { return m_collectionView; }
    [[nodiscard]] const WQEmojiRow& dataSource() const { return m_dataSource; }
    [[nodiscard]] const std::shared_ptr<const WQEmojiGroup>& emojiGroup() const { return m_emojiGroup; }
    void tapItem(int item);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int numberOfItemsInSection(UICollectionView* collectionView, int section) override;
    UICollectionViewCell* cellForItemAtIndexPath(UICollectionView* collectionView,
                                                 const IndexPath& indexPath) override;
    void didSelectItemAtIndexPath(UICollectionView* collectionView, const IndexPath& indexPath) override;
    void applyLayoutForType(qint64 type);

    // Shared with the collection view and kept here so that its sizes can change after
    // construction.
    std::shared_ptr<UICollectionViewFlowLayout> m_layout;
    UICollectionView* m_collectionView;
    // Copied from the group below; the two change together in configCollect.
    WQEmojiRow m_dataSource;
    std::shared_ptr<const WQEmojiGroup> m_emojiGroup;
    WQEmojiScrollImageCellDelegate* m_delegate = nullptr;
};

#pragma once

#include "IndexPath.h"
#include "UICollectionViewDataSource.h"
#include "UICollectionViewDelegate.h"
#include "WQEmojiGroup.h"

#include <QWidget>

#include <optional>

class RVButton;
class UICollectionView;
class WQEmojiMenuBottomBar;

class WQEmojiMenuBottomBarDelegate {
public:
    virtual ~WQEmojiMenuBottomBarDelegate() = default;
    virtual void emojiMenuBottomBar(WQEmojiMenuBottomBar* bar,
                                    const std::shared_ptr<const WQEmojiGroup>& group, int index) = 0;
    virtual void emojiMenuBottomBarSendButtonDown(WQEmojiMenuBottomBar* bar) = 0;
};

// The strip under the emoji pages: one icon per group with the selected one marked, and the
// send key "发送" at its right end.
class WQEmojiMenuBottomBar : public QWidget,
                             private UICollectionViewDataSource,
                             private UICollectionViewDelegate {
    Q_OBJECT
public:
    explicit WQEmojiMenuBottomBar(QWidget* parent = nullptr);

    void setDelegate(WQEmojiMenuBottomBarDelegate* delegate) { m_delegate = delegate; }
    void setEmojiGroupData(const WQEmojiGroupList& groups);
    [[nodiscard]] const WQEmojiGroupList& emojiGroupData() const { return m_emojiGroupData; }
    // Marks the group and reports it when it was not the selected one.
    void setCurIndexPath(const IndexPath& indexPath);
    [[nodiscard]] const std::optional<IndexPath>& curIndexPath() const { return m_curIndexPath; }
    // Marks the group a page swipe reached, without reporting; ignores positions outside the groups.
    void scrollToIndex(int index);
    void setSendButtonStatus(qint64 status) { m_sendButtonStatus = status; }

    [[nodiscard]] UICollectionView* collectionView() const { return m_collectionView; }
    [[nodiscard]] RVButton* sendButton() const { return m_sendButton; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int numberOfItemsInSection(UICollectionView* collectionView, int section) override;
    UICollectionViewCell* cellForItemAtIndexPath(UICollectionView* collectionView,
                                                 const IndexPath& indexPath) override;
    UICollectionReusableView* viewForSupplementaryElementOfKind(UICollectionView* collectionView,
                                                                const QString& kind,
                                                                const IndexPath& indexPath) override;
    void didSelectItemAtIndexPath(UICollectionView* collectionView, const IndexPath& indexPath) override;
    QSizeF referenceSizeForFooterInSection(UICollectionView* collectionView, int section) override;

    UICollectionView* m_collectionView;
    RVButton* m_sendButton;
    WQEmojiGroupList m_emojiGroupData;
    std::optional<IndexPath> m_curIndexPath;
    qint64 m_sendButtonStatus = 0;
    WQEmojiMenuBottomBarDelegate* m_delegate = nullptr;
};

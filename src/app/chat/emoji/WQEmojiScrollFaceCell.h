#pragma once

#include "UICollectionViewCell.h"
#include "UICollectionViewDataSource.h"
#include "UICollectionViewDelegate.h"
#include "WQEmojiGroup.h"

#include <QPointer>

#include <memory>

class RVButton;
class UICollectionView;

class WQEmojiScrollFaceCellDelegate {
public:
    virtual ~WQEmojiScrollFaceCellDelegate() = default;
    virtual void didClickEmojiFace(const std::shared_ptr<const WQEmoji>& emoji) = 0;
    virtual void didClickDeleteBtn() = 0;
};

// The face group's page: three titled sections (recently used, all faces, system emoji) of
// 45-point faces, seven a row, and a floating delete key.
class WQEmojiScrollFaceCell : public UICollectionViewCell,
                              private UICollectionViewDataSource,
                              private UICollectionViewDelegate {
    Q_OBJECT
public:
    explicit WQEmojiScrollFaceCell(const QString& reuseIdentifier = {}, QWidget* parent = nullptr);

    void setDelegate(WQEmojiScrollFaceCellDelegate* delegate) { m_delegate = delegate; }
    [[nodiscard]] WQEmojiScrollFaceCellDelegate* delegate() const { return m_delegate; }
    // Shows the group's recent row, faces and system emoji, in this order; the sections end
    // at the first of them that is empty.
    void setEmojiGroup(std::shared_ptr<const WQEmojiGroup> group);
    [[nodiscard]] const std::shared_ptr<const WQEmojiGroup>& emojiGroup() const { return m_emojiGroup; }
    void configDeleteBtnShow(bool show);
    void reset();

    [[nodiscard]] UICollectionView* collectionView() const { return m_collectionView; }
    [[nodiscard]] RVButton* deleteButton() const { return m_deleteButton; }
    [[nodiscard]] const QList<WQEmojiRow>& dataSource() const { return m_dataSource; }
    // What a tap on the face at the index path does.
    void tapItem(const IndexPath& indexPath);

    static inline const QString kHeaderID = QStringLiteral("headerID");
    static inline const QString kFooterID = QStringLiteral("footerID");

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int numberOfSectionsInCollectionView(UICollectionView* collectionView) override;
    int numberOfItemsInSection(UICollectionView* collectionView, int section) override;
    UICollectionViewCell* cellForItemAtIndexPath(UICollectionView* collectionView,
                                                 const IndexPath& indexPath) override;
    UICollectionReusableView* viewForSupplementaryElementOfKind(UICollectionView* collectionView,
                                                                const QString& kind,
                                                                const IndexPath& indexPath) override;
    void didSelectItemAtIndexPath(UICollectionView* collectionView, const IndexPath& indexPath) override;
    QSizeF referenceSizeForFooterInSection(UICollectionView* collectionView, int section) override;

    UICollectionView* m_collectionView;
    RVButton* m_deleteButton;
    QList<WQEmojiRow> m_dataSource;
    std::shared_ptr<const WQEmojiGroup> m_emojiGroup;
    WQEmojiScrollFaceCellDelegate* m_delegate = nullptr;
};

/*
 * Declares the table cell for an album, which shares ownership of the album it shows and remembers
 * the id of its cover request. configAlbumListCell sets both, and cancelRequest needs the id.
 */
#pragma once

#include "RVAlbumItem.h"
#include "UITableViewCell.h"

class QLabel;
class UIImageView;

// One album of the album list: its cover, its name with its number of items, and an arrow.
class RVPhotoPickerAlbumListCell : public UITableViewCell {
    Q_OBJECT

public:
    inline static const QString kReuseIdentifier = QStringLiteral("RVPhotoPickerAlbumListCell");

    explicit RVPhotoPickerAlbumListCell(const QString& reuseIdentifier = kReuseIdentifier,
                                        QWidget* parent = nullptr);
    ~RVPhotoPickerAlbumListCell() override;

    void configAlbumListCell(const RVAlbumItemPtr& item);
    void cancelRequest();

    [[nodiscard]] const RVAlbumItemPtr& item() const { return m_item; }
    [[nodiscard]] UIImageView* thumbView() const { return m_thumbView; }
    [[nodiscard]] QLabel* titleLabel() const { return m_titleLabel; }
    [[nodiscard]] int requestID() const { return m_requestID; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Also the key by which a late cover is matched to the row, so it must change before a new
    // request starts.
    RVAlbumItemPtr m_item;
    // 0 before the first request, -1 once cancelRequest has cancelled one.
    int m_requestID = 0;
    UIImageView* m_thumbView;
    QLabel* m_titleLabel;
    UIImageView* m_indicatorView;
};

#pragma once

#include "PhotoImageManager.h"
#include "RVPhotoItem.h"
#include "UICollectionViewCell.h"

#include <memory>

class QLabel;
class RVDownloadProgressView;
class RVPhotoPickerManager;
class RVPhotoPickerPicListCellDelegate;
class RVPopScaleView;
class UIImageView;

// One tile of the picker's grid: thumbnail, kind mark, numbered selection circle, the veils for
// iCloud items and items that cannot be chosen now, and the iCloud fetch with its progress.
class RVPhotoPickerPicListCell : public UICollectionViewCell {
    Q_OBJECT

public:
    inline static const QString kReuseIdentifier = QStringLiteral("RVPhotoPickerPicListCellId");
    inline static const QString kDownloadFailedText = QStringLiteral("下载失败，请重试！");
    static constexpr double kDownloadFailedDuration = 1.2;

    explicit RVPhotoPickerPicListCell(const QString& reuseIdentifier = kReuseIdentifier,
                                      QWidget* parent = nullptr);
    ~RVPhotoPickerPicListCell() override;

    void setManager(std::weak_ptr<RVPhotoPickerManager> manager) { m_manager = std::move(manager); }
    // Not owned; the grid outlives its cells.
    void setDelegate(RVPhotoPickerPicListCellDelegate* delegate) { m_delegate = delegate; }
    [[nodiscard]] const RVPhotoItemPtr& photoItem() const { return m_photoItem; }

    // Where the tile lies in the grid, 1-based, and how many the grid holds: part of its name.
    void setPlace(int place, int count);
    void configPicListCell(const RVPhotoItemPtr& item, unsigned selectedStatus,
                           unsigned selectedViewStatusType);
    void configSelectedStatus(bool selected, unsigned selectedViewStatusType);
    void configSelectedStatus(bool selected);
    void startRequestICloudAsset();
    void cancelRequest();
    void downloadError(const PhotoRequestInfo& info);
    // The grid selects one cell at a time; a tile is selected when its picture is picked,
    // whatever the grid selected last, so every picked tile reads as picked.
    void setSelected(bool selected) override;

    // What the tile shows, for tests and the screen reader.
    [[nodiscard]] UIImageView* imageView() const { return m_imageView; }
    [[nodiscard]] QLabel* stateLabel() const { return m_stateLb; }
    [[nodiscard]] RVPopScaleView* selectStatusView() const { return m_selectStatusView; }
    [[nodiscard]] RVDownloadProgressView* downloadView() const { return m_downloadView; }
    [[nodiscard]] bool isICloudMarkShown() const { return m_iCloudMarkShown; }
    [[nodiscard]] bool isUnableSelectMaskShown() const { return m_unableMaskShown; }
    [[nodiscard]] bool isBottomMaskShown() const { return m_bottomMaskShown; }
    // The placeholder of a picture that could not be read; its tick circle shows on it.
    [[nodiscard]] bool isUnreadableShown() const;
    [[nodiscard]] int requestID() const { return m_requestID; }
    [[nodiscard]] int iCloudRequestID() const { return m_iCloudRequestID; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class Overlay;
    void setICloudMarkShown(bool shown);
    void updateAccessibleName();
    void showPicked();
    void setUnreadable(bool unreadable);

    std::weak_ptr<RVPhotoPickerManager> m_manager;
    RVPhotoPickerPicListCellDelegate* m_delegate = nullptr;
    RVPhotoItemPtr m_photoItem;
    int m_requestID = 0;
    int m_iCloudRequestID = 0;
    UIImageView* m_imageView;
    Overlay* m_maskView;
    UIImageView* m_iCloudIcon;
    QLabel* m_stateLb;
    RVPopScaleView* m_selectStatusView;
    RVDownloadProgressView* m_downloadView;
    int m_place = 0;
    int m_count = 0;
    bool m_iCloudMarkShown = false;
    bool m_unableMaskShown = false;
    bool m_bottomMaskShown = false;
};

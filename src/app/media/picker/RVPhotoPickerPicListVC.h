#pragma once

#include "IndexPath.h"
#include "RVAlbumItem.h"
#include "RVPhotoItem.h"
#include "RVPhotoPickerAlbumListDelegate.h"
#include "RVPhotoPickerBarViewDelegate.h"
#include "RVPhotoPickerPicListCellDelegate.h"
#include "RVPhotoPickerPreviewVCDelegate.h"
#include "RVPhotoPickerScreen.h"
#include "UIAlertController.h"
#include "UICollectionViewDataSource.h"
#include "UICollectionViewDelegate.h"
#include "UIViewController.h"

#include <QList>
#include <QPointer>

#include <memory>
#include <optional>

class RVPhotoPickerBarView;
class RVPhotoPickerConfig;
class RVPhotoPickerManager;
class RVPhotoPickerPicListVCDelegate;
class UICollectionView;
class UICollectionViewFlowLayout;
class UIGestureRecognizer;

// The picker a client presents: asks for photo-library access, shows one album as a grid,
// picks by tap and by dragging across the grid, refuses picks with the model's messages,
// switches albums, keeps the full-size flag, and hands the result to the client on done: to
// its delegate, and to the blocks of RVPhotoPickerScreen for a client that made it by name.
class RVPhotoPickerPicListVC : public UIViewController,
                               public RVPhotoPickerScreen,
                               public UICollectionViewDataSource,
                               public UICollectionViewDelegate,
                               public RVPhotoPickerAlbumListDelegate,
                               public RVPhotoPickerPicListCellDelegate,
                               public RVPhotoPickerBarViewDelegate,
                               public RVPhotoPickerPreviewVCDelegate {
    Q_OBJECT

public:
    inline static const QString kAllPhotosTitle = QStringLiteral("所有照片");
    inline static const QString kNoAccessTitle = QStringLiteral("无法访问相册");
    inline static const QString kNoLibraryTitle = QStringLiteral("没有可选的照片");
    inline static const QString kNoPhotosTitle = QStringLiteral("相册中还没有照片或视频");
    inline static const QString kNoAccessMessage = QStringLiteral("请在设置-隐私-相册中允许访问相册");
    inline static const QString kNotDownloadedText =
        QStringLiteral("尚未从iCloud上下载，请至系统相册下载完毕后选择");
    inline static const QString kProcessingText = QStringLiteral("正在处理...");
    static constexpr int kBarHeight = 50;

    RVPhotoPickerPicListVC();
    ~RVPhotoPickerPicListVC() override;

    // Makes the grid by its class name, for clients below the picker.
    static void registerScreen();

    // RVPhotoPickerScreen.
    void setOptions(const RVPhotoPickerOptions& options) override;
    void setSendPickedMediaBlock(RVSendPickedMediaBlock block) override {
        m_sendPickedMedia = std::move(block);
    }
    void setSendEditedPhotoBlock(RVSendEditedPhotoBlock block) override {
        m_sendEditedPhoto = std::move(block);
    }

    void setConfig(std::shared_ptr<RVPhotoPickerConfig> config) { m_config = std::move(config); }
    [[nodiscard]] const std::shared_ptr<RVPhotoPickerConfig>& config() const { return m_config; }
    // Not owned; the client outlives the picker it presents.
    void setDelegate(RVPhotoPickerPicListVCDelegate* delegate) { m_delegate = delegate; }
    void setIsPush(bool isPush) { m_isPush = isPush; }
    void setLastSelectedList(const QList<RVPhotoItemPtr>& items) { m_lastSelectedList = items; }

    [[nodiscard]] const std::shared_ptr<RVPhotoPickerManager>& manager() const { return m_manager; }
    [[nodiscard]] const RVAlbumItemPtr& albumItem() const { return m_albumItem; }
    [[nodiscard]] const QList<RVPhotoItemPtr>& allArray() const { return m_allArray; }
    [[nodiscard]] UICollectionView* photoListView() const { return m_photoListView; }
    [[nodiscard]] RVPhotoPickerBarView* bottomBarView() const { return m_bottomBarView; }
    [[nodiscard]] QWidget* panGesView() const { return m_panGesView; }
    [[nodiscard]] UIAlertController* warningAlertCtl() const { return m_warningAlertCtl; }
    [[nodiscard]] UIGestureRecognizer* panRecognizer() const { return m_panRecognizer; }

    void navLeftClick();
    void navRightClick();
    [[nodiscard]] int dateItem(const RVPhotoItemPtr& item) const;
    // The drag selection's step for a finger at this point of the grid's view.
    void onPanForSelection(QPointF pointInGrid, bool ended);

    // Grid.
    int numberOfItemsInSection(UICollectionView* collectionView, int section) override;
    UICollectionViewCell* cellForItemAtIndexPath(UICollectionView* collectionView,
                                                 const IndexPath& indexPath) override;
    void didSelectItemAtIndexPath(UICollectionView* collectionView, const IndexPath& indexPath) override;
    void didEndDisplayingCell(UICollectionView* collectionView, UICollectionViewCell* cell,
                              const IndexPath& indexPath) override;

    void picListCellRequestICloudAssetComplete(RVPhotoPickerPicListCell* cell) override;
    void didAlbumListSelectAlbum(const RVAlbumItemPtr& album) override;
    void bottomBarDidClickPreviewBtn() override;
    void bottomBarDidClickEditBtn() override;
    void bottomBarDidClickOriginalBtn() override;
    void bottomBarDidClickDoneBtn() override;
    void photoPickerPreviewDidPop() override;
    void photoPickerPreviewDidClickOriginalBtn() override;
    void photoPickerPreviewDidClickSendBtn() override;
    void photoPickerPreviewDidSendEdit(const QImage& image) override;
    void photoPickerPreviewDownLoadICloudAssetCompletePhoto(const RVPhotoItemPtr& item) override;

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    void setupPhotoPickerManager();
    void createUI();
    void loadData();
    void getAlbumItemListWithFirstLoad(bool isFirst);
    void getPhotoList();
    // Files came into or left the photo folders: the shown album is fetched again.
    void libraryDidChange();
    void showNoLibrary();
    // The grid says so when the shown album has nothing and the library is not still being read.
    void showWhetherEmpty();
    void refreshBar();
    void storeOriginalFlag();
    void showRefusal(const QString& title);
    void reloadVisibleItems();
    void reloadItem(const RVPhotoItemPtr& item);
    void pushPreview(const QList<RVPhotoItemPtr>& items, int index);
    void finishEditPhoto(const QImage& painted);
    // The done action once the picked pictures were checked: hands back those that can be sent,
    // and says why the others cannot.
    void finishSelecting(const QList<RVPhotoItemPtr>& picked, const QString& refusal);
    void leave();

    std::shared_ptr<RVPhotoPickerConfig> m_config;
    std::shared_ptr<RVPhotoPickerManager> m_manager;
    RVPhotoPickerPicListVCDelegate* m_delegate = nullptr;
    RVSendPickedMediaBlock m_sendPickedMedia;
    RVSendEditedPhotoBlock m_sendEditedPhoto;
    bool m_isPush = false;
    bool m_libraryChangedWhileLoading = false;
    bool m_finishing = false; // the done action runs: a second one is not started
    QList<RVPhotoItemPtr> m_lastSelectedList;
    RVAlbumItemPtr m_albumItem;
    QList<RVPhotoItemPtr> m_allArray;
    QWidget* m_panGesView = nullptr;
    std::shared_ptr<UICollectionViewFlowLayout> m_flowLayout;
    UICollectionView* m_photoListView = nullptr;
    RVPhotoPickerBarView* m_bottomBarView = nullptr;
    UIGestureRecognizer* m_panRecognizer = nullptr;
    QPointer<UIAlertController> m_warningAlertCtl;
    std::optional<IndexPath> m_lastGesIndexPath;
};

#pragma once

#include "IndexPath.h"
#include "RVEditPhotoItem.h"
#include "RVPhotoItem.h"
#include "RVPhotoPickerBarViewDelegate.h"
#include "RVPhotoPickerPreviewScreen.h"
#include "RVPhotoPreviewPages.h"
#include "UICollectionViewDataSource.h"
#include "UICollectionViewDelegate.h"
#include "UIViewController.h"

#include <QList>
#include <QPointer>

#include <functional>
#include <memory>

class QLabel;
class RVButton;
class RVPhotoPickerBarView;
class RVPhotoPickerManager;
class RVPhotoPickerPreviewCell;
class RVPhotoPickerPreviewVCDelegate;
class UICollectionView;
class UINavigationBar;
class UINavigationItem;

// The picker's full-screen preview: one item per page, paged sideways, with a bar on top (back,
// page counter, selection mark) and the picker's bottom bar (edit, full size, done); a tap on a
// page hides or shows both. Pushed by the grid (picker mode, with the grid as delegate), or by
// the chat composer, by name, for the one recent photo it offers (recent-photo mode: no
// delegate; the screen exports the photo itself and hands the result to the two blocks).
class RVPhotoPickerPreviewVC : public UIViewController,
                               public RVPhotoPickerPreviewScreen,
                               public UICollectionViewDataSource,
                               public UICollectionViewDelegate,
                               public RVPhotoPickerBarViewDelegate {
    Q_OBJECT

public:
    inline static const QString kUseTitle = QStringLiteral("使用");
    inline static const QString kProcessingText = QStringLiteral("正在处理...");
    inline static const QString kSelectedImage = QStringLiteral("icon_photo_picker_status_selected");
    inline static const QString kUnselectedImage = QStringLiteral("icon_photo_picker_shadow_normal");
    static constexpr int kPageSpacing = RVPhotoPreviewPages::kPageSpacing;
    static constexpr double kBarsSeconds = 0.15;
    static constexpr double kFirstPageRetrySeconds = 0.25;

    RVPhotoPickerPreviewVC();
    ~RVPhotoPickerPreviewVC() override;

    // Registers the screen by name and installs it as the picker grid's preview.
    static void registerScreen();

    // Not owned; the grid outlives the preview it pushed.
    void setDelegate(RVPhotoPickerPreviewVCDelegate* delegate) { m_delegate = delegate; }
    void setModelArray(const QList<RVPhotoItemPtr>& items) { m_modelArray = items; }
    [[nodiscard]] const QList<RVPhotoItemPtr>& modelArray() const { return m_modelArray; }
    void setManager(std::shared_ptr<RVPhotoPickerManager> manager) { m_manager = std::move(manager); }
    [[nodiscard]] const std::shared_ptr<RVPhotoPickerManager>& manager() const { return m_manager; }
    void setCurrentModelIndex(int index) { m_currentModelIndex = index; }
    [[nodiscard]] int currentModelIndex() const { return m_currentModelIndex; }
    [[nodiscard]] const RVPhotoItemPtr& currentModel() const { return m_currentModel; }
    void setIsTopPhotoPreview(bool on) { m_isTopPhotoPreview = on; }
    [[nodiscard]] bool isTopPhotoPreview() const { return m_isTopPhotoPreview; }
    void setDidTopPhotoPreviewSendPhotoBlock(std::function<void(const QList<RVPhotoItemPtr>& items)> block) {
        m_didTopPhotoPreviewSendPhotoBlock = std::move(block);
    }
    void setDidTopPhotoPreviewSendEditPhotoBlock(
        std::function<void(const std::shared_ptr<RVEditPhotoItem>& item)> block) {
        m_didTopPhotoPreviewSendEditPhotoBlock = std::move(block);
    }
    void setStopCancel(bool stopCancel) { m_stopCancel = stopCancel; }

    // RVPhotoPickerPreviewScreen: recent-photo mode on the one photo, picked already.
    void setTopPhoto(const PhotoAsset& asset, const RVPhotoPickerOptions& options) override;
    void setSendPickedMediaBlock(RVSendPickedMediaBlock block) override;
    void setSendEditedPhotoBlock(RVSendEditedPhotoBlock block) override;

    // The screen's parts.
    [[nodiscard]] UICollectionView* collectionView() const;
    [[nodiscard]] RVPhotoPickerBarView* bottomView() const { return m_bottomView; }
    [[nodiscard]] UINavigationBar* topBar() const { return m_topBar; }
    [[nodiscard]] RVButton* backButton() const { return m_backButton; }
    [[nodiscard]] RVButton* rightBarButton() const { return m_rightBarButton; }
    [[nodiscard]] QLabel* selectIndexLabel() const { return m_selectIndexLabel; }
    // The page of the item, while it is on screen.
    [[nodiscard]] RVPhotoPickerPreviewCell* cellAtIndex(int index) const;
    [[nodiscard]] bool barsShown() const { return m_barsShown; }

    void navLeftClick();
    void navRightBtnClick();
    void navSinglePicSelectClick();
    void configBottomBarStatus(int index, bool freshCount);
    void setSubviewAlphaAnimate(bool animated);

    // Bottom bar.
    void bottomBarDidClickEditBtn() override;
    void bottomBarDidClickOriginalBtn() override;
    void bottomBarDidClickDoneBtn() override;

    // Pages.
    int numberOfItemsInSection(UICollectionView* collectionView, int section) override;
    UICollectionViewCell* cellForItemAtIndexPath(UICollectionView* collectionView,
                                                 const IndexPath& indexPath) override;
    void willDisplayCell(UICollectionView* collectionView, UICollectionViewCell* cell,
                         const IndexPath& indexPath) override;
    void didEndDisplayingCell(UICollectionView* collectionView, UICollectionViewCell* cell,
                              const IndexPath& indexPath) override;
    void scrollViewDidScroll(UIScrollView* scrollView) override;
    void scrollViewDidEndDecelerating(UIScrollView* scrollView) override;

    [[nodiscard]] UIStatusBarStyle preferredStatusBarStyle() const override;
    void setTitle(const QString& title) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    void createTopBar();
    void showSelection(bool selected);
    void requestHDImageOfCurrentPage();
    void exportTopPhoto();
    void openPaintEditor(const QImage& image);
    void didSendPaintedImage(const QImage& painted);
    [[nodiscard]] bool isSinglePick() const;
    void showRefusal(const QString& title);

    RVPhotoPickerPreviewVCDelegate* m_delegate = nullptr;
    std::shared_ptr<RVPhotoPickerManager> m_manager;
    QList<RVPhotoItemPtr> m_modelArray;
    int m_currentModelIndex = 0;
    RVPhotoItemPtr m_currentModel;
    bool m_isTopPhotoPreview = false;
    bool m_stopCancel = false;
    bool m_barsShown = true;
    std::function<void(const QList<RVPhotoItemPtr>&)> m_didTopPhotoPreviewSendPhotoBlock;
    std::function<void(const std::shared_ptr<RVEditPhotoItem>&)> m_didTopPhotoPreviewSendEditPhotoBlock;

    std::unique_ptr<RVPhotoPreviewPages> m_pages;
    RVPhotoPickerBarView* m_bottomView = nullptr;
    // The bar on top shows its own item: the stack's hidden bar keeps the screen's.
    UINavigationItem* m_topItem;
    UINavigationBar* m_topBar = nullptr;
    RVButton* m_backButton = nullptr;
    RVButton* m_rightBarButton = nullptr;
    QLabel* m_selectIndexLabel = nullptr;
    // The page last asked for its full content.
    QPointer<RVPhotoPickerPreviewCell> m_loadingPage;
};

#pragma once

#include "IndexPath.h"
#include "RVPhotoItem.h"
#include "RVPhotoPreviewChooseScreen.h"
#include "RVPhotoPreviewPages.h"
#include "UICollectionViewDataSource.h"
#include "UICollectionViewDelegate.h"
#include "UIViewController.h"

#include <QList>

#include <functional>
#include <memory>

class RVCustomNavigationView;
class RVPhotoPickerPreviewCell;
class UICollectionView;

// Pictures a form has already chosen, full screen and paged, with a page counter and a delete
// button; a tap on a page fades the bar on top in or out. Each item carries its picture as its
// previewPhoto; deleting asks first, tells the opener the index, then drops the page.
class RVPhotoPreviewChooseController : public UIViewController,
                                       public UICollectionViewDataSource,
                                       public UICollectionViewDelegate,
                                       public RVPhotoPreviewChooseScreen {
    Q_OBJECT

public:
    inline static const QString kDeleteQuestion = QStringLiteral("要删除这张照片吗？");
    static constexpr int kPageSpacing = RVPhotoPreviewPages::kPageSpacing;
    static constexpr double kFadeSeconds = 0.3;

    RVPhotoPreviewChooseController();
    ~RVPhotoPreviewChooseController() override;

    static void registerScreen();

    void setModelArray(const QList<RVPhotoItemPtr>& items) override { m_modelArray = items; }
    [[nodiscard]] const QList<RVPhotoItemPtr>& modelArray() const { return m_modelArray; }
    void setCurrentModelIndex(int index) override { m_currentModelIndex = index; }
    [[nodiscard]] int currentModelIndex() const { return m_currentModelIndex; }
    // Called with the index of the page the user deletes, before the screen removes it.
    void setDidPreviewChooseCtlDeleteBlock(std::function<void(int index)> block) override {
        m_didPreviewChooseCtlDeleteBlock = std::move(block);
    }

    [[nodiscard]] UICollectionView* collectionView() const;
    [[nodiscard]] RVCustomNavigationView* customNavigationView() const { return m_customNavigationView; }
    [[nodiscard]] RVPhotoPickerPreviewCell* cellAtIndex(int index) const;

    void configCustomNavigationViewStatus();
    void didPreviewChooseCtlDeleteBtnClick();

    int numberOfItemsInSection(UICollectionView* collectionView, int section) override;
    UICollectionViewCell* cellForItemAtIndexPath(UICollectionView* collectionView,
                                                 const IndexPath& indexPath) override;
    void willDisplayCell(UICollectionView* collectionView, UICollectionViewCell* cell,
                         const IndexPath& indexPath) override;
    void didEndDisplayingCell(UICollectionView* collectionView, UICollectionViewCell* cell,
                              const IndexPath& indexPath) override;
    void scrollViewDidScroll(UIScrollView* scrollView) override;
    void scrollViewDidEndDecelerating(UIScrollView* scrollView) override;

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    void setupUI();
    void updateTitle();
    void deleteCurrentPage();
    void leave();

    QList<RVPhotoItemPtr> m_modelArray;
    int m_currentModelIndex = 0;
    std::function<void(int)> m_didPreviewChooseCtlDeleteBlock;
    std::unique_ptr<RVPhotoPreviewPages> m_pages;
    RVCustomNavigationView* m_customNavigationView = nullptr;
    bool m_openedAtIndex = false;
};

#pragma once

#include "IndexPath.h"
#include "RVPhotoItem.h"

#include <QRect>

#include <memory>

class QWidget;
class RVPhotoPickerPreviewCell;
class UICollectionView;
class UICollectionViewCell;
class UICollectionViewDataSource;
class UICollectionViewDelegate;
class UICollectionViewFlowLayout;

// The sideways-paged list of full-screen pictures that the previews show: pages a screen wide
// with a gap between them, the list reaching past both screen edges by half that gap so a page
// at rest fills the screen. The screen feeds it and hears its scrolling.
class RVPhotoPreviewPages {
public:
    static constexpr int kPageSpacing = 20;

    RVPhotoPreviewPages(QWidget* parent, UICollectionViewDataSource* dataSource,
                        UICollectionViewDelegate* delegate);
    ~RVPhotoPreviewPages();
    RVPhotoPreviewPages(const RVPhotoPreviewPages&) = delete;
    RVPhotoPreviewPages& operator=(const RVPhotoPreviewPages&) = delete;

    [[nodiscard]] UICollectionView* collectionView() const { return m_collectionView; }
    // Places the list over the screen's bounds.
    void layout(const QRect& bounds);
    // Shows the page at once, as the screen opens on it.
    void scrollToPage(int index);
    // The page nearest to a content offset, within count pages.
    [[nodiscard]] static int pageIndexForOffset(double offsetX, int count);
    // The page of item index of count, while it is on screen.
    [[nodiscard]] RVPhotoPickerPreviewCell* cellAtIndex(int index, int count) const;
    // A page showing the item, named by its place among count ("照片 2/5").
    [[nodiscard]] RVPhotoPickerPreviewCell* dequeuePage(const IndexPath& indexPath,
                                                        const RVPhotoItemPtr& item, int count) const;

    // What a page does as it comes on screen (back to its natural scale) and as it leaves (stops
    // its requests).
    static void pageWillDisplay(UICollectionViewCell* cell);
    static void pageDidEndDisplaying(UICollectionViewCell* cell);

private:
    std::shared_ptr<UICollectionViewFlowLayout> m_flowLayout;
    UICollectionView* m_collectionView = nullptr;
};

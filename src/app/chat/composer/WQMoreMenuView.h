#pragma once

#include "UICollectionView.h"
#include "WQpagecontrol.h"

#include "UICollectionViewDataSource.h"
#include "UICollectionViewDelegate.h"
#include "WQMoreMenuItem.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class WQMoreMenuViewDelegate;

// The more panel under the composer bar: pages of function buttons, two rows of four each,
// filled row by row, with a page control below. It lays out and reports taps; the input-bar
// layer acts on the item's type.
class WQMoreMenuView : public QWidget, private UICollectionViewDataSource, private UICollectionViewDelegate {
    Q_OBJECT
public:
    static constexpr int kHeight = 240;
    static constexpr int kGridHeight = 210;
    static constexpr int kItemsPerPage = 8;
    static constexpr double kItemHeight = 96;

    explicit WQMoreMenuView(QWidget* parent = nullptr);
    ~WQMoreMenuView() override;

    [[nodiscard]] const QList<WQMoreMenuItem>& dataSource() const { return m_dataSource; }
    // Stores the list, reloads the grid and sets the page count to ceil(count / 8).
    void setDataSource(const QList<WQMoreMenuItem>& items);
    [[nodiscard]] WQMoreMenuViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(WQMoreMenuViewDelegate* delegate) { m_delegate = delegate; }

    // Back to the first page, without animation.
    void reset();
    void pageControlChanged(int page);
    // The list index shown in grid slot n (slots fill columns, items fill rows).
    [[nodiscard]] static quint64 p_transformIndex(quint64 index);
    // The item in a slot, or none for an empty slot.
    [[nodiscard]] std::optional<WQMoreMenuItem> itemAtSlot(int section, int row) const;

    [[nodiscard]] UICollectionView* collectionView() const { return m_collectionView; }
    [[nodiscard]] WQpagecontrol* pageControl() const { return m_pageControl; }
    void reloadData();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int numberOfSectionsInCollectionView(UICollectionView* collectionView) override;
    int numberOfItemsInSection(UICollectionView* collectionView, int section) override;
    UICollectionViewCell* cellForItemAtIndexPath(UICollectionView* collectionView,
                                                 const IndexPath& indexPath) override;
    void scrollViewDidEndDecelerating(UIScrollView* scrollView) override;
    void layoutSubviews();

    QList<WQMoreMenuItem> m_dataSource;
    WQMoreMenuViewDelegate* m_delegate = nullptr;
    QPointer<UICollectionView> m_collectionView;
    QPointer<WQpagecontrol> m_pageControl;
};

#pragma once

#include "IndexPath.h"
#include "ReusePool.h"
#include "UICollectionViewCell.h"
#include "UIScrollView.h"

#include <QList>

#include <map>
#include <memory>
#include <optional>
#include <set>

class UICollectionViewDataSource;
class UICollectionViewDelegate;
class UICollectionViewLayout;

enum class UICollectionViewScrollPosition {
    None,
    Top,
    CenteredVertically,
    Bottom,
    Left,
    CenteredHorizontally,
    Right
};

// Items placed by a layout object, in sections with optional headers and footers. As with the
// table, only the elements on screen (plus a small margin) exist as widgets, reused by identifier.
class UICollectionView : public UIScrollView {
    Q_OBJECT
public:
    explicit UICollectionView(std::shared_ptr<UICollectionViewLayout> layout, QWidget* parent = nullptr);
    ~UICollectionView() override;

    void setCollectionViewLayout(std::shared_ptr<UICollectionViewLayout> layout);
    [[nodiscard]] UICollectionViewLayout* collectionViewLayout() const { return m_layout.get(); }
    void setDataSource(UICollectionViewDataSource* dataSource) { m_dataSource = dataSource; }
    [[nodiscard]] UICollectionViewDataSource* dataSource() const { return m_dataSource; }
    void setDelegate(UICollectionViewDelegate* delegate);
    [[nodiscard]] UICollectionViewDelegate* delegate() const { return m_collectionDelegate; }

    using CellFactory = std::function<UICollectionViewCell*(const QString& reuseIdentifier)>;
    void registerClass(const QString& identifier, CellFactory factory);
    template <typename Cell> void registerClass(const QString& identifier) {
        registerClass(identifier, [](const QString& id) -> UICollectionViewCell* { return new Cell(id); });
    }
    using SupplementaryFactory = std::function<UICollectionReusableView*(const QString& reuseIdentifier)>;
    void registerSupplementaryClass(const QString& kind, const QString& identifier,
                                    SupplementaryFactory factory);
    // Always a cell: an unregistered identifier is logged and gets a plain cell.
    UICollectionViewCell* dequeueReusableCellWithReuseIdentifier(const QString& identifier,
                                                                 const IndexPath& indexPath);
    UICollectionReusableView* dequeueReusableSupplementaryViewOfKind(const QString& kind,
                                                                     const QString& identifier,
                                                                     const IndexPath& indexPath);

    void reloadData();
    // Asks the data source again for these items' cells (those on screen).
    void reloadItemsAtIndexPaths(const QList<IndexPath>& paths);
    void insertItemsAtIndexPaths(const QList<IndexPath>& paths);
    void deleteItemsAtIndexPaths(const QList<IndexPath>& paths);
    void reloadSections(const QList<int>& sections);
    [[nodiscard]] int numberOfSections() const { return int(m_itemCounts.size()); }
    [[nodiscard]] int numberOfItemsInSection(int section) const;

    // The item's widget while the item is on screen; nullptr otherwise.
    [[nodiscard]] UICollectionViewCell* cellForItemAtIndexPath(const IndexPath& indexPath) const;
    [[nodiscard]] QList<UICollectionViewCell*> visibleCells() const;
    [[nodiscard]] QList<IndexPath> indexPathsForVisibleItems() const;
    [[nodiscard]] std::optional<IndexPath> indexPathForItemAtPoint(QPointF contentPoint) const;
    [[nodiscard]] std::optional<IndexPath> indexPathForCell(const UICollectionViewCell* cell) const;
    [[nodiscard]] UICollectionReusableView* supplementaryViewForElementKind(const QString& kind,
                                                                            const IndexPath& indexPath) const;
    [[nodiscard]] QRectF frameForItemAtIndexPath(const IndexPath& indexPath) const;

    void scrollToItemAtIndexPath(const IndexPath& indexPath, UICollectionViewScrollPosition position,
                                 bool animated);

    void setAllowsSelection(bool on) { m_allowsSelection = on; }
    void setAllowsMultipleSelection(bool on) { m_allowsMultipleSelection = on; }
    void selectItemAtIndexPath(const IndexPath& indexPath, bool animated,
                               UICollectionViewScrollPosition position);
    void deselectItemAtIndexPath(const IndexPath& indexPath, bool animated);
    [[nodiscard]] QList<IndexPath> indexPathsForSelectedItems() const;

    // Element widgets the view holds: on screen and waiting for reuse.
    [[nodiscard]] int elementWidgetCount() const;
    // What a tap on the item does (the screen reader's press on an item comes here too).
    void selectFromUser(const IndexPath& path);

protected:
    void layoutSubviews() override;
    void handlePress(QPointF contentPoint) override;
    void handlePressEnded() override;
    void handleTap(QPointF contentPoint) override;

private:
    using SupplementaryKey = std::pair<QString, IndexPath>;

    // The item's widget, also while it waits in the margin just off screen.
    [[nodiscard]] UICollectionViewCell* liveCell(const IndexPath& indexPath) const;
    void prepare();
    void recycleCell(UICollectionViewCell* cell, const IndexPath& path);
    void recycleSupplementary(UICollectionReusableView* view);
    void recycleEverything();

    std::shared_ptr<UICollectionViewLayout> m_layout;
    UICollectionViewDataSource* m_dataSource = nullptr;
    UICollectionViewDelegate* m_collectionDelegate = nullptr;
    bool m_loaded = false;
    QSize m_preparedSize;
    std::vector<int> m_itemCounts;
    ReusePool m_cellPool;
    // The place each item widget on screen shows, as the pool keys it, and that of the item the
    // data source is making now.
    QHash<const QWidget*, QString> m_itemKeys;
    QString m_makingKey;
    ReusePool m_supplementaryPool; // keyed by kind + identifier
    std::map<IndexPath, UICollectionViewCell*> m_visibleCells;
    std::map<SupplementaryKey, UICollectionReusableView*> m_visibleSupplementary;
    bool m_allowsSelection = true;
    bool m_allowsMultipleSelection = false;
    std::set<IndexPath> m_selected;
    std::optional<IndexPath> m_pressed;
};

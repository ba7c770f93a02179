#pragma once

#include "IndexPath.h"
#include "ReusePool.h"
#include "TableGeometry.h"
#include "TableUpdateMap.h"
#include "UIContextualAction.h"
#include "UIScrollView.h"
#include "UITableViewCell.h"

#include <QColor>
#include <QList>
#include <QPointer>

#include <map>
#include <memory>
#include <optional>
#include <set>

class TableRowAnimator;
class TableSectionViews;
class TableSwipeController;
class UITableViewDataSource;
class UITableViewDelegate;

enum class UITableViewStyle { Plain, Grouped };
enum class UITableViewScrollPosition { None, Top, Middle, Bottom };
enum class UITableViewRowAnimation { Fade, Right, Left, Top, Bottom, None, Middle, Automatic };
enum class UITableViewCellSeparatorStyle { None, SingleLine };

// A vertical list of rows in sections. Row heights come from the delegate for every row on
// each reload, so geometry never depends on a row's widget; only the rows on screen (plus a
// small margin) exist as widgets, and rows that leave are kept for reuse by identifier.
class UITableView : public UIScrollView {
    Q_OBJECT
public:
    // Where the first row on screen sits, kept across inserts above it.
    struct ScrollAnchor {
        IndexPath indexPath;
        double offsetInRow = 0;
    };

    explicit UITableView(UITableViewStyle style = UITableViewStyle::Plain, QWidget* parent = nullptr);
    ~UITableView() override;

    [[nodiscard]] UITableViewStyle style() const { return m_style; }
    void setDataSource(UITableViewDataSource* dataSource) { m_dataSource = dataSource; }
    [[nodiscard]] UITableViewDataSource* dataSource() const { return m_dataSource; }
    void setDelegate(UITableViewDelegate* delegate);
    [[nodiscard]] UITableViewDelegate* delegate() const { return m_tableDelegate; }

    // UITableViewAutomaticDimension lets every row measure itself.
    void setRowHeight(double height) { m_rowHeight = height; }
    [[nodiscard]] double rowHeight() const { return m_rowHeight; }
    // What a self-measuring row counts as before it has been on screen.
    void setEstimatedRowHeight(double height) { m_estimatedRowHeight = height; }
    [[nodiscard]] double estimatedRowHeight() const { return m_estimatedRowHeight; }
    // Below zero: 28 for sections with a title, else 0 (plain) or 18 (grouped).
    void setSectionHeaderHeight(double height) { m_sectionHeaderHeight = height; }
    void setSectionFooterHeight(double height) { m_sectionFooterHeight = height; }
    void setSeparatorStyle(UITableViewCellSeparatorStyle style) { m_separatorStyle = style; }
    [[nodiscard]] UITableViewCellSeparatorStyle separatorStyle() const { return m_separatorStyle; }
    void setSeparatorColor(const QColor& color) { m_separatorColor = color; }
    void setSeparatorInset(UIEdgeInsets inset) { m_separatorInset = inset; }

    // Taken over by the table; their height is their widget height at the time they are set.
    void setTableHeaderView(QWidget* view);
    [[nodiscard]] QWidget* tableHeaderView() const { return m_tableHeaderView; }
    void setTableFooterView(QWidget* view);
    [[nodiscard]] QWidget* tableFooterView() const { return m_tableFooterView; }

    using CellFactory = std::function<UITableViewCell*(const QString& reuseIdentifier)>;
    void registerClass(const QString& identifier, CellFactory factory);
    template <typename Cell> void registerClass(const QString& identifier) {
        registerClass(identifier, [](const QString& id) -> UITableViewCell* {
            return new Cell(UITableViewCellStyle::Default, id);
        });
    }
    // A waiting row for the identifier, or a new one from its registered class, or nullptr.
    UITableViewCell* dequeueReusableCellWithIdentifier(const QString& identifier);
    // Always a row: an unregistered identifier is logged and gets a plain row.
    UITableViewCell* dequeueReusableCellWithIdentifier(const QString& identifier, const IndexPath& indexPath);
    using HeaderFooterFactory = std::function<QWidget*(const QString& reuseIdentifier)>;
    void registerHeaderFooterClass(const QString& identifier, HeaderFooterFactory factory);
    QWidget* dequeueReusableHeaderFooterViewWithIdentifier(const QString& identifier);

    void reloadData();
    [[nodiscard]] int numberOfSections() const { return m_geometry.numberOfSections(); }
    [[nodiscard]] int numberOfRowsInSection(int section) const { return m_geometry.numberOfRows(section); }

    // Rectangles in content coordinates.
    [[nodiscard]] QRectF rectForRowAtIndexPath(const IndexPath& indexPath) const;
    [[nodiscard]] QRectF rectForSection(int section) const;
    [[nodiscard]] QRectF rectForHeaderInSection(int section) const;
    [[nodiscard]] QRectF rectForFooterInSection(int section) const;
    [[nodiscard]] std::optional<IndexPath> indexPathForRowAtPoint(QPointF contentPoint) const;
    [[nodiscard]] std::optional<IndexPath> indexPathForCell(const UITableViewCell* cell) const;
    [[nodiscard]] QList<IndexPath> indexPathsForRowsInRect(const QRectF& rect) const;

    // What the row a cell shows is known by (the data source's key, else its place), so it can be
    // found again once the cell draws another row; empty for a cell that shows none.
    [[nodiscard]] QString keyForCell(const UITableViewCell* cell) const;
    // Where the row so known is now, looked for first where it was; nullopt when no row is.
    [[nodiscard]] std::optional<IndexPath> indexPathForRowKey(const QString& key, const IndexPath& where);

    // The row's widget while the row is on screen; nullptr otherwise.
    [[nodiscard]] UITableViewCell* cellForRowAtIndexPath(const IndexPath& indexPath) const;
    [[nodiscard]] QList<UITableViewCell*> visibleCells() const;
    [[nodiscard]] QList<IndexPath> indexPathsForVisibleRows() const;
    [[nodiscard]] QWidget* headerViewForSection(int section) const;
    [[nodiscard]] QWidget* footerViewForSection(int section) const;

    void scrollToRowAtIndexPath(const IndexPath& indexPath, UITableViewScrollPosition position,
                                bool animated);
    // Where the list shows the row whole, below the header a plain list pins over it, moved as
    // little as it can be (where scrolling to the row with position None takes it).
    [[nodiscard]] double contentOffsetShowingRow(const IndexPath& indexPath) const;

    // Structural changes; between beginUpdates and endUpdates they form one batch.
    void beginUpdates();
    void endUpdates();
    void insertRowsAtIndexPaths(const QList<IndexPath>& paths, UITableViewRowAnimation animation);
    void deleteRowsAtIndexPaths(const QList<IndexPath>& paths, UITableViewRowAnimation animation);
    void reloadRowsAtIndexPaths(const QList<IndexPath>& paths, UITableViewRowAnimation animation);
    void insertSections(const QList<int>& sections, UITableViewRowAnimation animation);
    void deleteSections(const QList<int>& sections, UITableViewRowAnimation animation);
    void reloadSections(const QList<int>& sections, UITableViewRowAnimation animation);
    [[nodiscard]] bool isAnimatingRows() const;

    void setAllowsSelection(bool on) { m_allowsSelection = on; }
    [[nodiscard]] bool allowsSelection() const { return m_allowsSelection; }
    void setAllowsMultipleSelection(bool on) { m_allowsMultipleSelection = on; }
    void setAllowsSelectionDuringEditing(bool on) { m_allowsSelectionDuringEditing = on; }
    void setAllowsMultipleSelectionDuringEditing(bool on) { m_allowsMultipleSelectionDuringEditing = on; }
    [[nodiscard]] bool allowsMultipleSelectionDuringEditing() const {
        return m_allowsMultipleSelectionDuringEditing;
    }
    void selectRowAtIndexPath(const IndexPath& indexPath, bool animated, UITableViewScrollPosition position);
    void deselectRowAtIndexPath(const IndexPath& indexPath, bool animated);
    [[nodiscard]] std::optional<IndexPath> indexPathForSelectedRow() const;
    [[nodiscard]] QList<IndexPath> indexPathsForSelectedRows() const;

    void setEditing(bool editing, bool animated = false);
    [[nodiscard]] bool isEditing() const { return m_editing; }

    // The row whose swipe buttons are open, if any.
    [[nodiscard]] std::optional<IndexPath> swipedIndexPath() const;
    void closeSwipeActions(bool animated = true);
    // The buttons a swipe on the row reveals, the first (at the row's edge) first; null when it
    // reveals none. A screen reader and the keyboard reach them through these.
    [[nodiscard]] UISwipeActionsConfigurationPtr swipeActionsConfiguration(const IndexPath& path) const;
    // Opens the row's swipe buttons whole, as a swipe does; false when it has none.
    bool openSwipeActions(const IndexPath& path);
    // Runs the row's swipe button as a tap on it does, the row swiped open or not; false when it
    // has no such button.
    bool performSwipeAction(const IndexPath& path, int index);

    [[nodiscard]] ScrollAnchor scrollAnchor() const;
    void restoreScrollAnchor(const ScrollAnchor& anchor);
    // With this on, inserts and deletes above the first row on screen do not move what is shown.
    void setKeepsPositionOnUpdates(bool on) { m_keepsPositionOnUpdates = on; }

    // Row widgets the table holds: on screen, leaving with an animation, and waiting for reuse.
    [[nodiscard]] int rowWidgetCount() const;
    // What a tap on the row does (the screen reader's press on a row comes here too).
    void selectFromUser(const IndexPath& path);

protected:
    void layoutSubviews() override;
    void handlePress(QPointF contentPoint) override;
    void handlePressEnded() override;
    void handleTap(QPointF contentPoint) override;
    bool shouldTakeHorizontalDrag(QPointF contentPoint) override;
    void handleHorizontalDrag(double dx, bool finished) override;

private:
    friend class TableRowAnimator;
    friend class TableSectionViews;
    friend class TableSwipeController;

    // Rows and section views this far above and below the screen exist too, so a small scroll
    // needs no new widget.
    static constexpr double kLayoutMargin = 60;

    struct SectionView {
        QWidget* view = nullptr;
        bool isFooter = false;
    };

    // The row's widget, also while it waits in the margin just off screen.
    [[nodiscard]] UITableViewCell* liveCell(const IndexPath& indexPath) const;
    [[nodiscard]] double defaultHeaderHeight(int section, bool footer);
    void rebuildGeometry();
    void replaceEdgeView(QPointer<QWidget>& slot, QWidget* view);
    void updateTableHeaderFooterGeometry();
    void layoutRows();
    // Measures rows that size themselves; returns true when a height changed.
    bool applyMeasuredHeights(const std::vector<IndexPath>& created);
    // What the pool knows the row by: the data source's key, else the row's place.
    [[nodiscard]] QString rowKey(const IndexPath& path);
    UITableViewCell* makeCell(const IndexPath& path, const QString& key);
    void configureCellState(UITableViewCell* cell, const IndexPath& path);
    void recycleCell(UITableViewCell* cell, const IndexPath& path, bool tellDelegate = true);
    void recycleAllCells();
    // Where the row that holds the focus is, if one of those on screen does.
    [[nodiscard]] std::optional<IndexPath> focusedRow() const;
    // A row that went with the focus in a reload hands it to the row now at its place (or the
    // last one before it), or the row on screen nearest to that, not on along Qt's chain as its
    // widget goes.
    void handOnFocusOfRowGone();
    [[nodiscard]] UITableViewCell* nearestRowShown(const IndexPath& path) const;
    // Scrolls so that the row's top lies that far below the top of what shows.
    void keepRowOnScreenAt(const IndexPath& path, double screenTop);
    void placeCell(UITableViewCell* cell, const IndexPath& path);
    [[nodiscard]] QRect pixelRect(const QRectF& rect) const;
    [[nodiscard]] bool selectionAllowedNow() const;
    [[nodiscard]] bool multipleSelectionNow() const;
    void queueChange(UITableViewRowAnimation animation, const std::function<void(TableUpdateBatch&)>& change);
    void applyBatch(const TableUpdateBatch& batch, UITableViewRowAnimation animation);
    void clampOffsetToContent();

    UITableViewStyle m_style;
    UITableViewDataSource* m_dataSource = nullptr;
    UITableViewDelegate* m_tableDelegate = nullptr;
    double m_rowHeight = 44;
    double m_estimatedRowHeight = 0;
    std::vector<char> m_selfSizing; // by flat row index
    double m_sectionHeaderHeight = -1;
    double m_sectionFooterHeight = -1;
    UITableViewCellSeparatorStyle m_separatorStyle = UITableViewCellSeparatorStyle::SingleLine;
    QColor m_separatorColor = QColor(0xE5, 0xE5, 0xE5);
    UIEdgeInsets m_separatorInset{0, 15, 0, 0};
    QPointer<QWidget> m_tableHeaderView;
    QPointer<QWidget> m_tableFooterView;

    TableGeometry m_geometry;
    bool m_loaded = false;
    ReusePool m_cellPool;
    // The key of what each row widget on screen shows, and of the row the data source is making
    // now (whichever dequeue it calls).
    QHash<const QWidget*, QString> m_rowKeys;
    QString m_makingKey;
    std::map<IndexPath, UITableViewCell*> m_visibleCells;

    int m_updateDepth = 0;
    TableUpdateBatch m_pendingBatch;
    UITableViewRowAnimation m_pendingAnimation = UITableViewRowAnimation::None;
    std::unique_ptr<TableRowAnimator> m_rowAnimator;

    bool m_allowsSelection = true;
    bool m_allowsMultipleSelection = false;
    bool m_allowsSelectionDuringEditing = false;
    bool m_allowsMultipleSelectionDuringEditing = false;
    std::set<IndexPath> m_selected;
    std::optional<IndexPath> m_pressedRow;
    std::optional<IndexPath> m_focusedRowReloaded;
    // The key of the row that had the focus before a reload, while the reload lays rows out.
    QString m_focusedRowKey;
    bool m_editing = false;
    bool m_keepsPositionOnUpdates = false;

    std::unique_ptr<TableSwipeController> m_swipe;
    std::unique_ptr<TableSectionViews> m_sectionViews;
};

/*
 * Shows a data source's sections and rows as one scrolling column and keeps widgets for the rows
 * in or near the visible part, plus any held there by the focus or a running animation.
 * rebuildGeometry asks for every height up front and fills m_geometry; layoutSubviews then turns
 * the current offset into placed widgets, taking views from a reuse pool and giving them back.
 * Data changes arrive through reloadData, which starts afresh, or through a batch that applyBatch
 * uses to carry surviving widgets and the selection to their new paths. The data source must
 * already hold the new rows when either runs, because both ask it for its counts at once.
 * Self-sizing rows start at an estimate and are measured once their widget exists, which can shift
 * the offset and repeat the row layout.
 */
#include "UITableView.h"

#include "Log.h"
#include "TableRowAnimator.h"
#include "TableSectionViews.h"
#include "TableSwipeController.h"
#include "UIAccessibility.h"
#include "UIKeyboardNavigation.h"
#include "UITableViewCell.h"
#include "UITableViewDataSource.h"
#include "UITableViewDelegate.h"

#include <QAbstractButton>
#include <QApplication>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Fallback heights for section headers and footers, used when both the delegate and the table's
// own setting give a negative value.
constexpr double kTitledHeaderHeight = 28;
constexpr double kGroupedHeaderHeight = 18;

} // namespace

UITableView::UITableView(UITableViewStyle style, QWidget* parent)
    : UIScrollView(parent), m_style(style), m_rowAnimator(std::make_unique<TableRowAnimator>(this)),
      m_swipe(std::make_unique<TableSwipeController>(this)),
      m_sectionViews(std::make_unique<TableSectionViews>(this)) {
    setAlwaysBounceVertical(true);
    setBackgroundColor(style == UITableViewStyle::Plain ? QColor(Qt::white) : QColor(0xF2, 0xF2, 0xF7));
}

// Defaulted here, where the helpers' headers are included: the unique_ptr members need the
// complete types to delete what they own.
UITableView::~UITableView() = default;

// One object serves both roles: the typed pointer answers the table's questions, the base class's
// pointer gets the scroll callbacks. The base setter is not virtual, so the delegate has to be set
// through the table for both pointers to agree.
void UITableView::setDelegate(UITableViewDelegate* delegate) {
    m_tableDelegate = delegate;
    UIScrollView::setDelegate(delegate);
}

void UITableView::setTableHeaderView(QWidget* view) {
    replaceEdgeView(m_tableHeaderView, view);
}

void UITableView::setTableFooterView(QWidget* view) {
    replaceEdgeView(m_tableFooterView, view);
}

// Passing nullptr removes the view. Passing the view already in the slot skips the deletion but
// still rebuilds, which is how a changed height gets picked up. rebuildGeometry reads the view's
// current height, so it must be sized before it is handed over.
void UITableView::replaceEdgeView(QPointer<QWidget>& slot, QWidget* view) {
    if (slot && slot != view) {
        slot->deleteLater();
        // deleteLater waits for the event loop, so the old view is hidden now to keep it from
        // showing beside its replacement.
        slot->hide();
    }
    slot = view;
    if (view) {
        view->setParent(contentView());
        view->show();
    }
    // Before the first load there is no geometry to correct; that load reads the slot itself.
    if (m_loaded) {
        rebuildGeometry();
        layoutSubviews();
    }
}

// Only factories for cells enter this pool, and recycleCell puts only cells into it, which is what
// makes the static_cast in the dequeue method valid.
void UITableView::registerClass(const QString& identifier, CellFactory factory) {
    m_cellPool.registerFactory(identifier, [factory](const QString& id) -> QWidget* { return factory(id); });
}

UITableViewCell* UITableView::dequeueReusableCellWithIdentifier(const QString& identifier) {
    // A row gets back the view that showed it, so the focus stays on that row.
    bool showedRow = false;
    // m_makingKey is set by makeCell while the data source is being asked for a row, so the pool
    // can look for the view that showed this very row. Outside such a call the key is empty.
    auto* cell = static_cast<UITableViewCell*>(m_cellPool.take(identifier, m_makingKey, &showedRow));
    if (cell) {
        cell->prepareForReuse();
        // The view last showed some other row and still carries that row's content. The mark stays
        // until makeCell clears it, after the data source has filled the cell in.
        if (!showedRow && !m_makingKey.isEmpty()) {
            UIAccessibility::setShowingAnotherRow(cell, true);
        }
    }
    return cell;
}

// Unlike the overload without a path, this one does not return null: an unregistered identifier is
// logged and gets a plain default cell. The path goes unused because m_makingKey already says
// which row is being made.
UITableViewCell* UITableView::dequeueReusableCellWithIdentifier(const QString& identifier,
                                                                const IndexPath& indexPath) {
    Q_UNUSED(indexPath);
    if (UITableViewCell* cell = dequeueReusableCellWithIdentifier(identifier)) {
        return cell;
    }
    logError(QStringLiteral("table: no row class registered for \"%1\"").arg(identifier));
    return new UITableViewCell(UITableViewCellStyle::Default, identifier);
}

void UITableView::registerHeaderFooterClass(const QString& identifier, HeaderFooterFactory factory) {
    m_sectionViews->registerClass(identifier, std::move(factory));
}

QWidget* UITableView::dequeueReusableHeaderFooterViewWithIdentifier(const QString& identifier) {
    return m_sectionViews->dequeue(identifier);
}

// The first source that answers wins: the configured height, then a title, then the style. A
// configured 0 counts as an answer and removes the space, while a negative value means not set.
// With nothing configured, an untitled section gets 18 in a grouped table and 0 in a plain one.
double UITableView::defaultHeaderHeight(int section, bool footer) {
    const double configured = footer ? m_sectionFooterHeight : m_sectionHeaderHeight;
    if (configured >= 0) {
        return configured;
    }
    const QString title = m_dataSource ? (footer ? m_dataSource->titleForFooterInSection(this, section)
                                                 : m_dataSource->titleForHeaderInSection(this, section))
                                       : QString();
    if (!title.isEmpty()) {
        return kTitledHeaderHeight;
    }
    return m_style == UITableViewStyle::Grouped ? kGroupedHeaderHeight : 0;
}

// Asks the data source and delegate about every section and row, so its cost grows with the whole
// table and not with what is visible. Heights measured earlier are discarded here, and self-sizing
// rows return to the estimate.
void UITableView::rebuildGeometry() {
    std::vector<TableGeometry::Section> sections;
    m_selfSizing.clear();
    const double estimate = m_estimatedRowHeight > 0 ? m_estimatedRowHeight : 44.0;
    if (m_dataSource) {
        const int count = std::max(0, m_dataSource->numberOfSectionsInTableView(this));
        sections.resize(size_t(count));
        for (int s = 0; s < count; ++s) {
            TableGeometry::Section& section = sections[size_t(s)];
            const double header = m_tableDelegate ? m_tableDelegate->heightForHeaderInSection(this, s) : -1;
            section.headerHeight = header >= 0 ? header : defaultHeaderHeight(s, false);
            const double footer = m_tableDelegate ? m_tableDelegate->heightForFooterInSection(this, s) : -1;
            section.footerHeight = footer >= 0 ? footer : defaultHeaderHeight(s, true);
            const int rows = std::max(0, m_dataSource->numberOfRowsInSection(this, s));
            section.rowHeights.resize(size_t(rows));
            for (int r = 0; r < rows; ++r) {
                double h = m_tableDelegate ? m_tableDelegate->heightForRowAtIndexPath(this, {s, r}) : -1;
                // A negative answer other than the automatic dimension leaves the choice to
                // m_rowHeight. That value may itself be the automatic dimension, so the
                // self-sizing test comes after this step.
                if (h < 0 && h != UITableViewAutomaticDimension) {
                    h = m_rowHeight;
                }
                const bool selfSizing = h == UITableViewAutomaticDimension;
                // One flag per row, pushed section by section. applyMeasuredHeights looks the
                // flags up by m_geometry.flatIndex, so this order has to stay the same as the
                // geometry's.
                m_selfSizing.push_back(selfSizing ? 1 : 0);
                section.rowHeights[size_t(r)] = selfSizing ? estimate : std::max(0.0, h);
            }
        }
    }
    const double headerHeight = m_tableHeaderView ? m_tableHeaderView->height() : 0;
    const double footerHeight = m_tableFooterView ? m_tableFooterView->height() : 0;
    m_geometry.rebuild(headerHeight, sections, footerHeight);
    // Set before the content size changes: a layout that ran with this still false would start
    // reloadData again from inside the rebuild.
    m_loaded = true;
    setContentSize({double(width()), m_geometry.contentHeight()});
}

// Brings the offset back only when it lies past the end, as after rows were removed: with a
// maximum of 400, an offset of 650 becomes 400. An offset above the top is left alone, and so is
// any offset during a drag or deceleration, since those are still moving it.
void UITableView::clampOffsetToContent() {
    if (isDragging() || isDecelerating()) {
        return;
    }
    const QPointF max = maximumContentOffset();
    if (contentOffset().y() > max.y()) {
        setContentOffset({contentOffset().x(), max.y()});
    }
}

// The order matters. The focused row, its key and its place on the screen are read from the old
// cells and geometry, which recycleAllCells and rebuildGeometry then replace. The selection does
// not survive a reload.
void UITableView::reloadData() {
    m_rowAnimator->finish();
    closeSwipeActions(false);
    m_focusedRowReloaded = focusedRow();
    // The row with the focus on screen keeps its view wherever the reload puts it, and stays
    // where the person sees it: rows measured anew (back at their estimate) would otherwise
    // move it off the screen, and its view would go with the focus. A row off the screen (the
    // list scrolled away from it) hands the focus on to a row that shows.
    const bool focusedRowShows =
        m_focusedRowReloaded && rectForRowAtIndexPath(*m_focusedRowReloaded).intersects(visibleContentRect());
    m_focusedRowKey = focusedRowShows ? m_rowKeys.value(m_visibleCells[*m_focusedRowReloaded]) : QString();
    const std::optional<IndexPath> focusedWas = focusedRowShows ? m_focusedRowReloaded : std::nullopt;
    // Distance from the top of the viewport to the row. A row at 500 under an offset of 450 gives
    // 50; if the reload puts that row at 620, keepRowOnScreenAt aims for an offset of 570.
    const double focusedScreenTop = focusedWas ? m_geometry.rowTop(*focusedWas) - contentOffset().y() : 0;
    recycleAllCells();
    m_sectionViews->dropAll(TableSectionViews::placeKey);
    m_selected.clear();
    m_pressedRow.reset();
    rebuildGeometry();
    // Looked up by key, since the row may have moved. If its key is gone, the offset is only
    // clamped and handOnFocusOfRowGone deals with the focus during the layout.
    const std::optional<IndexPath> focusedNow =
        focusedWas ? indexPathForRowKey(m_focusedRowKey, *focusedWas) : std::nullopt;
    if (focusedNow) {
        keepRowOnScreenAt(*focusedNow, focusedScreenTop);
    } else {
        clampOffsetToContent();
    }
    layoutSubviews();
    // Rows measured as they came above it moved it: once more, now that they are measured.
    if (focusedNow && m_geometry.contains(*focusedNow)) {
        keepRowOnScreenAt(*focusedNow, focusedScreenTop);
    }
    // The key matters only to the layout above. Left set, it would still name a row whose reload
    // is over.
    m_focusedRowKey.clear();
}

void UITableView::keepRowOnScreenAt(const IndexPath& path, double screenTop) {
    const double y = std::clamp(m_geometry.rowTop(path) - screenTop, minimumContentOffset().y(),
                                maximumContentOffset().y());
    // Differences under half a point are ignored, so rounding alone does not set off another move.
    if (std::abs(y - contentOffset().y()) >= 0.5) {
        // The list's own move, not the person's scroll: a list that loads more near its end
        // asks for nothing on this account.
        setContentOffsetFollowingFocus({contentOffset().x(), y});
    }
}

// A row that does not exist gives an empty rectangle. QRectF::intersects is false for an empty
// one, so the visibility checks built on this treat missing rows, and rows of height 0, as not
// visible.
QRectF UITableView::rectForRowAtIndexPath(const IndexPath& indexPath) const {
    if (!m_geometry.contains(indexPath)) {
        return {};
    }
    return {0, m_geometry.rowTop(indexPath), double(width()), m_geometry.rowHeight(indexPath)};
}

QRectF UITableView::rectForSection(int section) const {
    if (section < 0 || section >= numberOfSections()) {
        return {};
    }
    const double top = m_geometry.headerTop(section);
    return {0, top, double(width()), m_geometry.sectionBottom(section) - top};
}

// The header's place in the content according to the geometry, whatever position its view has at
// the moment.
QRectF UITableView::rectForHeaderInSection(int section) const {
    if (section < 0 || section >= numberOfSections()) {
        return {};
    }
    return {0, m_geometry.headerTop(section), double(width()), m_geometry.headerHeight(section)};
}

QRectF UITableView::rectForFooterInSection(int section) const {
    if (section < 0 || section >= numberOfSections()) {
        return {};
    }
    return {0, m_geometry.footerTop(section), double(width()), m_geometry.footerHeight(section)};
}

std::optional<IndexPath> UITableView::indexPathForRowAtPoint(QPointF contentPoint) const {
    if (contentPoint.x() < 0 || contentPoint.x() >= width()) {
        return std::nullopt;
    }
    return m_geometry.rowAt(contentPoint.y());
}

// Searches the rows that have a live widget, including those kept outside the visible part. A cell
// that is animating out after its row was deleted is no longer in the map and gives nullopt.
std::optional<IndexPath> UITableView::indexPathForCell(const UITableViewCell* cell) const {
    for (const auto& [path, visible] : m_visibleCells) {
        if (visible == cell) {
            return path;
        }
    }
    return std::nullopt;
}

QList<IndexPath> UITableView::indexPathsForRowsInRect(const QRectF& rect) const {
    const auto rows = m_geometry.rowsIn(rect.top(), rect.bottom());
    return QList<IndexPath>(rows.begin(), rows.end());
}

// A cell waiting in the pool or on its way out has no row, so its key is empty.
QString UITableView::keyForCell(const UITableViewCell* cell) const {
    return indexPathForCell(cell) ? m_rowKeys.value(cell) : QString();
}

// Tries the old place first, which settles the common case with one question to the data source.
// Otherwise it asks for the key of row after row from the top, and with duplicate keys the first
// match wins. Rows without a key of their own carry one made from their place, so they are found
// only at that place.
std::optional<IndexPath> UITableView::indexPathForRowKey(const QString& key, const IndexPath& where) {
    if (key.isEmpty()) {
        return std::nullopt;
    }
    if (m_geometry.contains(where) && rowKey(where) == key) {
        return where;
    }
    for (int section = 0; section < numberOfSections(); ++section) {
        for (int row = 0; row < numberOfRowsInSection(section); ++row) {
            if (rowKey({section, row}) == key) {
                return IndexPath{section, row};
            }
        }
    }
    return std::nullopt;
}

// Layout also makes rows a margin beyond the visible part. This leaves those out, while liveCell
// returns them; code that updates a cell's state uses liveCell so that rows about to scroll in are
// right too.
UITableViewCell* UITableView::cellForRowAtIndexPath(const IndexPath& indexPath) const {
    UITableViewCell* cell = liveCell(indexPath);
    return cell && rectForRowAtIndexPath(indexPath).intersects(visibleContentRect()) ? cell : nullptr;
}

UITableViewCell* UITableView::liveCell(const IndexPath& indexPath) const {
    auto it = m_visibleCells.find(indexPath);
    return it == m_visibleCells.end() ? nullptr : it->second;
}

QList<UITableViewCell*> UITableView::visibleCells() const {
    QList<UITableViewCell*> cells;
    const QRectF visible = visibleContentRect();
    for (const auto& [path, cell] : m_visibleCells) {
        if (rectForRowAtIndexPath(path).intersects(visible)) {
            cells.append(cell);
        }
    }
    return cells;
}

QList<IndexPath> UITableView::indexPathsForVisibleRows() const {
    return indexPathsForRowsInRect(visibleContentRect());
}

QWidget* UITableView::headerViewForSection(int section) const {
    return m_sectionViews->header(section);
}

QWidget* UITableView::footerViewForSection(int section) const {
    return m_sectionViews->footer(section);
}

// The wanted offset is worked out for each position and then clamped to the resting range, so rows
// near either end may not reach the place asked for.
void UITableView::scrollToRowAtIndexPath(const IndexPath& indexPath, UITableViewScrollPosition position,
                                         bool animated) {
    if (!m_geometry.contains(indexPath)) {
        logWarning(QStringLiteral("table: cannot scroll to row %1 of section %2, it does not exist")
                       .arg(indexPath.row)
                       .arg(indexPath.section));
        return;
    }
    const QRectF row = rectForRowAtIndexPath(indexPath);
    // A sticky header of a plain table covers the top of its section.
    const double header = m_style == UITableViewStyle::Plain ? m_geometry.headerHeight(indexPath.section) : 0;
    const double visibleHeight = height() - contentInset().vertical();
    double y = contentOffset().y();
    switch (position) {
    case UITableViewScrollPosition::Top:
        // With the row at 300, a header of 28 and a top inset of 10, the offset is 262: the inset
        // and the header then fill the space down to 300, where the row starts.
        y = row.top() - header - contentInset().top;
        break;
    case UITableViewScrollPosition::Middle:
        y = row.center().y() - visibleHeight / 2.0 - contentInset().top;
        break;
    case UITableViewScrollPosition::Bottom:
        // Lines up the row's bottom with the end of the area between the insets. For a row ending
        // at 900, a view 500 high and insets of 20 and 30, the visible height is 450 and the
        // offset 430; 430 + 20 + 450 is 900 again.
        y = row.bottom() - visibleHeight - contentInset().top;
        break;
    case UITableViewScrollPosition::None:
        y = contentOffsetShowingRow(indexPath);
        break;
    }
    const QPointF min = minimumContentOffset();
    const QPointF max = maximumContentOffset();
    const double before = m_geometry.rowTop(indexPath);
    setContentOffset({contentOffset().x(), std::clamp(y, min.y(), max.y())}, animated);
    // Rows that measured themselves on the way in may have moved the target: aim once more.
    if (!animated && m_geometry.rowTop(indexPath) != before) {
        scrollToRowAtIndexPath(indexPath, position, false);
    }
}

// The smallest move that uncovers the row; a row already fully shown leaves the offset as it is.
// With an offset of 100, no inset and a header of 28, the uncovered area starts at 128, so a row
// at 110 gives 110 - 28 = 82. The result is clamped, and a missing row returns the current offset.
double UITableView::contentOffsetShowingRow(const IndexPath& indexPath) const {
    if (!m_geometry.contains(indexPath)) {
        return contentOffset().y();
    }
    const QRectF row = rectForRowAtIndexPath(indexPath);
    const double header = m_style == UITableViewStyle::Plain ? m_geometry.headerHeight(indexPath.section) : 0;
    const double visibleHeight = height() - contentInset().vertical();
    const double top = contentOffset().y() + contentInset().top + header;
    const double bottom = contentOffset().y() + contentInset().top + visibleHeight;
    double y = contentOffset().y();
    if (row.top() < top) {
        y = row.top() - header - contentInset().top;
    } else if (row.bottom() > bottom) {
        y = row.bottom() - visibleHeight - contentInset().top;
    }
    return std::clamp(y, minimumContentOffset().y(), maximumContentOffset().y());
}

// Rounds the top and bottom edges and takes the height from them, so neighbouring rows share an
// edge with no gap or overlap. Rows of 44.4 have edges at 0, 44.4 and 88.8, which become 0, 44 and
// 89: one row is 44 pixels high and the next 45. Rounding each height by itself would let the
// error add up.
QRect UITableView::pixelRect(const QRectF& rect) const {
    const int top = int(std::lround(rect.top()));
    const int bottom = int(std::lround(rect.bottom()));
    const int left = int(std::lround(rect.left()));
    return {left, top, int(std::lround(rect.width())), bottom - top};
}

// Rows come first because measuring them can move the section views. The focus is handed on before
// the waiting views are hidden, since hiding the focused widget would make Qt choose the next one
// itself.
void UITableView::layoutSubviews() {
    if (!m_loaded) {
        if (!m_dataSource || width() <= 0) {
            return;
        }
        reloadData(); // the first layout loads, as a table does when it first shows
        // reloadData has already run a full layout, with m_loaded set, before it returns here.
        return;
    }
    if (contentSize().width() != width()) {
        setContentSize({double(width()), m_geometry.contentHeight()});
    }
    updateTableHeaderFooterGeometry();
    layoutRows();
    m_sectionViews->layout();
    handOnFocusOfRowGone();
    m_cellPool.hideWaiting();
    m_sectionViews->hideWaiting();
}

std::optional<IndexPath> UITableView::focusedRow() const {
    for (const auto& [path, cell] : m_visibleCells) {
        if (ReusePool::holdsFocus(cell)) {
            return path;
        }
    }
    return std::nullopt;
}

// Acts once per reload, because the exchange empties the stored row. It does nothing if the focus
// is outside the table or a live row already holds it.
void UITableView::handOnFocusOfRowGone() {
    const std::optional<IndexPath> was = std::exchange(m_focusedRowReloaded, std::nullopt);
    QWidget* focused = QApplication::focusWidget();
    if (!was || !focused || !isAncestorOf(focused) || focusedRow()) {
        return;
    }
    // The view that had it waits for reuse and is about to hide: Qt would throw the focus on to
    // whatever follows it in its chain (another row's button).
    focused->clearFocus();
    const int sections = numberOfSections();
    // Starts at the old section and goes up until a section has rows. If row 5 of section 2 had
    // the focus and that section now has 3 rows, the target is row 2; if it is empty, the last row
    // of section 1. With no sections the loop does not run and the focus stays cleared.
    for (int section = std::min(was->section, sections - 1); section >= 0; --section) {
        const int rows = numberOfRowsInSection(section);
        if (rows > 0) {
            const int row = section == was->section ? std::min(was->row, rows - 1) : rows - 1;
            // The target may itself be off the screen, so the focus goes to the shown row closest
            // to it.
            if (UITableViewCell* cell = nearestRowShown(IndexPath::forRow(row, section))) {
                UIKeyboardNavigation::shared().restore({cell, -1});
            }
            return;
        }
    }
}

// Distance counts rows across sections: for a target with flat index 10 and rows 12 to 20 on
// screen, row 12 is chosen. On a tie the earlier row wins, because only a strictly smaller
// distance replaces the one found.
UITableViewCell* UITableView::nearestRowShown(const IndexPath& path) const {
    const QRectF visible = visibleContentRect();
    UITableViewCell* nearest = nullptr;
    int distance = 0;
    for (const auto& [shown, cell] : m_visibleCells) {
        if (cell->isHidden() || !rectForRowAtIndexPath(shown).intersects(visible)) {
            continue;
        }
        const int d = std::abs(m_geometry.flatIndex(shown) - m_geometry.flatIndex(path));
        if (!nearest || d < distance) {
            nearest = cell;
            distance = d;
        }
    }
    return nearest;
}

// The header takes the height recorded when the geometry was built. The footer's top comes after
// all the rows, so it moves whenever a measured row changes the content height.
void UITableView::updateTableHeaderFooterGeometry() {
    if (m_tableHeaderView) {
        m_tableHeaderView->setGeometry(0, 0, width(), int(std::lround(m_geometry.tableHeaderHeight())));
    }
    if (m_tableFooterView) {
        m_tableFooterView->setGeometry(0, int(std::lround(m_geometry.tableFooterTop())), width(),
                                       m_tableFooterView->height());
    }
}

// Brings m_visibleCells in line with the offset in three steps: rows no longer needed leave, the
// keys of the coming rows go to the pool, and missing rows are made and placed. Cells the animator
// is moving are neither recycled nor placed, since it sets their geometry.
void UITableView::layoutRows() {
    const QRectF visible = visibleContentRect();
    auto rows = m_geometry.rowsIn(visible.top() - kLayoutMargin, visible.bottom() + kLayoutMargin);
    const std::optional<IndexPath> kept = m_focusedRowReloaded && !m_focusedRowKey.isEmpty()
                                              ? indexPathForRowKey(m_focusedRowKey, *m_focusedRowReloaded)
                                              : std::nullopt;
    // During a reload the row that had the focus is wanted even outside the margin, so that it
    // takes its own view back from the pool before that view is hidden.
    if (kept && std::find(rows.begin(), rows.end(), *kept) == rows.end()) {
        rows.push_back(*kept);
    }
    const std::set<IndexPath> wanted(rows.begin(), rows.end());
    // Rows that left go back to the pool first, so the rows coming in can reuse them. The row
    // being edited stays when it leaves the screen, as on the phone: hiding it would take the
    // focus (and the keyboard) away from its field.
    for (auto it = m_visibleCells.begin(); it != m_visibleCells.end();) {
        if (!wanted.count(it->first) && !m_rowAnimator->moves(it->second) &&
            !ReusePool::holdsFocus(it->second)) {
            UITableViewCell* cell = it->second;
            const IndexPath path = it->first;
            // Erased before recycling, because recycleCell calls the delegate, which should no
            // longer find this row among the live ones.
            it = m_visibleCells.erase(it);
            recycleCell(cell, path);
        } else {
            ++it;
        }
    }
    std::map<IndexPath, QString> coming;
    std::set<QString> comingKeys;
    for (const IndexPath& path : rows) {
        if (!m_visibleCells.count(path)) {
            const QString key = rowKey(path);
            coming[path] = key;
            comingKeys.insert(key);
        }
    }
    // The pool gets every coming key before the first cell is made, so it already knows them when
    // makeCell starts taking views.
    m_cellPool.setWantedKeys(std::move(comingKeys));
    std::vector<IndexPath> created;
    for (const IndexPath& path : rows) {
        auto it = m_visibleCells.find(path);
        if (it == m_visibleCells.end()) {
            UITableViewCell* cell = makeCell(path, coming[path]);
            // Stored before willDisplayCell is called, so a delegate that asks the table about
            // this cell finds its path. The cell is placed before that call too, and shown only
            // after it.
            m_visibleCells[path] = cell;
            created.push_back(path);
            placeCell(cell, path);
            if (m_tableDelegate) {
                m_tableDelegate->willDisplayCell(this, cell, path);
            }
            cell->show();
        } else if (!m_rowAnimator->moves(it->second)) {
            placeCell(it->second, path);
        }
    }
    // The repetition ends because only cells made in a pass are measured: once a pass makes no row
    // whose height is off by half a point or more, nothing changes.
    if (applyMeasuredHeights(created)) {
        layoutRows(); // rows moved: place them again and fill what came into view
    }
}

// Replaces the estimates of the newly made self-sizing rows with real heights and corrects the
// offset so that what is on screen does not jump. Returns whether any height changed, in which
// case the rows must be laid out again.
bool UITableView::applyMeasuredHeights(const std::vector<IndexPath>& created) {
    std::vector<std::pair<IndexPath, double>> changed;
    for (const IndexPath& path : created) {
        if (!m_selfSizing[size_t(m_geometry.flatIndex(path))]) {
            continue;
        }
        // Rounded up to a whole point so the content is not cut off: 43.2 becomes 44. A negative
        // answer counts as 0.
        const double measured = std::ceil(std::max(0.0, liveCell(path)->fittingHeight(width())));
        if (std::abs(measured - m_geometry.rowHeight(path)) >= 0.5) {
            changed.emplace_back(path, measured);
        }
    }
    if (changed.empty()) {
        return false;
    }
    // What is shown stays put: a row that was on screen before this pass keeps its place;
    // without one, rows measured wholly above the top shift the offset by their change.
    const std::set<IndexPath> fresh(created.begin(), created.end());
    // A row kept far off the screen (it holds the focus) shows nothing to keep still.
    const QRectF laidOut = visibleContentRect().adjusted(0, -kLayoutMargin, 0, kLayoutMargin);
    std::optional<IndexPath> anchor;
    for (const auto& [path, cell] : m_visibleCells) {
        if (!fresh.count(path) && rectForRowAtIndexPath(path).intersects(laidOut)) {
            anchor = path;
            break;
        }
    }
    const double top = contentOffset().y() + contentInset().top;
    const double anchorScreenY = anchor ? m_geometry.rowTop(*anchor) - contentOffset().y() : 0;
    // Summed with the old tops and heights, so this has to happen before setRowHeights. A row
    // wholly above the visible top that grows from an estimate of 44 to 60 adds 16.
    double shiftAbove = 0;
    for (const auto& [path, height] : changed) {
        if (m_geometry.rowTop(path) + m_geometry.rowHeight(path) <= top) {
            shiftAbove += height - m_geometry.rowHeight(path);
        }
    }
    m_geometry.setRowHeights(changed);
    setContentSize({double(width()), m_geometry.contentHeight()});
    // With an anchor at 500 and an offset of 480, the row sits 20 below the top. If the rows above
    // it grow by 16, it moves to 516, the new offset is 496 and the row still sits at 20.
    const double y = anchor ? m_geometry.rowTop(*anchor) - anchorScreenY : contentOffset().y() + shiftAbove;
    // Shifting leaves a running drag, deceleration or animation going, which matters because rows
    // are often measured in the middle of a scroll.
    shiftContentOffset({0, y - contentOffset().y()});
    return true;
}

void UITableView::placeCell(UITableViewCell* cell, const IndexPath& path) {
    const QRect target = pixelRect(rectForRowAtIndexPath(path));
    if (cell->geometry() != target) {
        cell->setGeometry(target);
    }
}

// A row without a key from the data source is known by its section and row. Such a key changes
// meaning when rows move, so applyBatch writes the keys again after an update.
QString UITableView::rowKey(const IndexPath& path) {
    const QString key = m_dataSource ? m_dataSource->keyForRowAtIndexPath(this, path) : QString();
    return key.isEmpty() ? ReusePool::placeKey(path.section, path.row) : key;
}

UITableViewCell* UITableView::makeCell(const IndexPath& path, const QString& key) {
    // The previous key is put back afterwards, so if the data source causes another cell to be
    // made during this call, each cell is still dequeued under its own key.
    const QString making = std::exchange(m_makingKey, key);
    UITableViewCell* cell = m_dataSource ? m_dataSource->cellForRowAtIndexPath(this, path) : nullptr;
    m_makingKey = making;
    if (cell) {
        UIAccessibility::setShowingAnotherRow(cell, false);
    }
    if (!cell) {
        logError(QStringLiteral("table: the data source gave no row for row %1 of section %2")
                     .arg(path.row)
                     .arg(path.section));
        cell = new UITableViewCell();
    }
    // Qt hides a widget when its parent is set, so this is skipped for reused cells that are
    // already in place. layoutRows shows new ones afterwards.
    if (cell->parentWidget() != contentView()) {
        cell->setParent(contentView());
    }
    configureCellState(cell, path);
    m_rowKeys.insert(cell, key);
    return cell;
}

// A reused widget may still carry the state of the row it showed before, so everything the table
// controls is set again, without animation.
void UITableView::configureCellState(UITableViewCell* cell, const IndexPath& path) {
    const bool selected = m_selected.count(path) > 0;
    if (cell->isSelected() != selected) {
        cell->setSelected(selected, false);
    }
    if (cell->isHighlighted()) {
        cell->setHighlighted(false, false);
    }
    cell->setShowsEditingCheck(m_allowsMultipleSelectionDuringEditing);
    if (cell->isEditing() != m_editing) {
        cell->setEditing(m_editing, false);
    }
    // A plain table draws a line under every row, a grouped one leaves it out under the last row
    // of a section: of 3 rows, the first two have one. Inserting or deleting rows can change which
    // row is last, so applyBatch configures all live cells again.
    const bool lastInSection = path.row + 1 == m_geometry.numberOfRows(path.section);
    const bool separator = m_separatorStyle == UITableViewCellSeparatorStyle::SingleLine &&
                           (!lastInSection || m_style == UITableViewStyle::Plain);
    cell->setSeparator(separator, m_separatorColor, m_separatorInset.left);
}

// The caller takes the cell out of m_visibleCells itself. The delegate is told while the cell
// still has its key and swipe state, and both are removed before the view can serve another row.
void UITableView::recycleCell(UITableViewCell* cell, const IndexPath& path, bool tellDelegate) {
    // Otherwise the end of the press would take the highlight off whichever cell shows this path
    // by then.
    if (m_pressedRow == path) {
        m_pressedRow.reset();
    }
    if (tellDelegate && m_tableDelegate) {
        m_tableDelegate->didEndDisplayingCell(this, cell, path);
    }
    m_swipe->forget(path);
    cell->setSwipeActionsView(nullptr);
    cell->setSwipeOffset(0);
    const QString key = m_rowKeys.take(cell);
    // Without an identifier the cell can never be dequeued, so it is deleted.
    if (cell->reuseIdentifier().isEmpty()) {
        cell->hide();
        cell->deleteLater();
        return;
    }
    // Views still waiting at the end of layoutSubviews are hidden there, not here, so one that is
    // reused in the same pass can keep the focus.
    m_cellPool.put(cell->reuseIdentifier(), cell, key);
}

void UITableView::recycleAllCells() {
    // The map is emptied before the loop, so a delegate called from recycleCell sees no live rows
    // instead of some already recycled. The clear puts the moved-from map into a known state.
    auto cells = std::move(m_visibleCells);
    m_visibleCells.clear();
    for (auto& [path, cell] : cells) {
        recycleCell(cell, path);
    }
}

// Updates.

void UITableView::beginUpdates() {
    // Updates nest: only the endUpdates that brings this back to 0 applies what was collected.
    ++m_updateDepth;
}

// A call without a matching beginUpdates is ignored.
void UITableView::endUpdates() {
    if (m_updateDepth == 0) {
        return;
    }
    if (--m_updateDepth > 0) {
        return;
    }
    // The batch and its animation are taken out and reset before they are applied, so a change
    // queued from a callback meanwhile starts a new batch.
    TableUpdateBatch batch = std::move(m_pendingBatch);
    m_pendingBatch = {};
    const UITableViewRowAnimation animation = m_pendingAnimation;
    m_pendingAnimation = UITableViewRowAnimation::None;
    applyBatch(batch, animation);
}

// Outside an update block the depth goes from 0 to 1 and back, so the change is applied before
// this returns. Inside one it goes from 1 to 2 and back to 1, and the change waits. The data
// source must have changed by the time it is applied.
void UITableView::queueChange(UITableViewRowAnimation animation,
                              const std::function<void(TableUpdateBatch&)>& change) {
    beginUpdates();
    change(m_pendingBatch);
    // One animation serves the whole batch, and the change queued last decides it.
    m_pendingAnimation = animation;
    endUpdates();
}

void UITableView::insertRowsAtIndexPaths(const QList<IndexPath>& paths, UITableViewRowAnimation animation) {
    queueChange(animation, [&](TableUpdateBatch& b) { b.insertedRows.insert(paths.begin(), paths.end()); });
}

void UITableView::deleteRowsAtIndexPaths(const QList<IndexPath>& paths, UITableViewRowAnimation animation) {
    queueChange(animation, [&](TableUpdateBatch& b) { b.deletedRows.insert(paths.begin(), paths.end()); });
}

// These are paths from before the update: applyBatch checks them against the old path of each row.
void UITableView::reloadRowsAtIndexPaths(const QList<IndexPath>& paths, UITableViewRowAnimation animation) {
    queueChange(animation, [&](TableUpdateBatch& b) { b.reloadedRows.insert(paths.begin(), paths.end()); });
}

void UITableView::insertSections(const QList<int>& sections, UITableViewRowAnimation animation) {
    queueChange(animation,
                [&](TableUpdateBatch& b) { b.insertedSections.insert(sections.begin(), sections.end()); });
}

void UITableView::deleteSections(const QList<int>& sections, UITableViewRowAnimation animation) {
    queueChange(animation,
                [&](TableUpdateBatch& b) { b.deletedSections.insert(sections.begin(), sections.end()); });
}

void UITableView::reloadSections(const QList<int>& sections, UITableViewRowAnimation animation) {
    queueChange(animation,
                [&](TableUpdateBatch& b) { b.reloadedSections.insert(sections.begin(), sections.end()); });
}

// Turns the queued changes into a mapping from old paths to new ones and moves cells, selection
// and section views along it. Everything that needs the old geometry is read before
// rebuildGeometry replaces it.
void UITableView::applyBatch(const TableUpdateBatch& batch, UITableViewRowAnimation animation) {
    if (batch.empty()) {
        return;
    }
    if (!m_loaded || !m_dataSource) {
        reloadData();
        return;
    }
    m_rowAnimator->finish();
    // The old counts come from the geometry, the table's last known state, since the data source
    // already answers with the new ones. The two must differ by exactly what the batch says: 5
    // rows with 1 deleted and 2 inserted have to be 6 now.
    std::vector<int> oldCounts(size_t(m_geometry.numberOfSections()));
    for (int s = 0; s < m_geometry.numberOfSections(); ++s) {
        oldCounts[size_t(s)] = m_geometry.numberOfRows(s);
    }
    const int newSectionCount = std::max(0, m_dataSource->numberOfSectionsInTableView(this));
    std::vector<int> newCounts(static_cast<size_t>(std::max(0, newSectionCount)));
    for (int s = 0; s < newSectionCount; ++s) {
        newCounts[size_t(s)] = std::max(0, m_dataSource->numberOfRowsInSection(this, s));
    }
    TableUpdateMap map;
    if (!map.build(batch, oldCounts, newCounts)) {
        logWarning(QStringLiteral("table: the rows changed do not match the data source; reloading instead"));
        reloadData();
        return;
    }
    std::optional<ScrollAnchor> anchor;
    if (m_keepsPositionOnUpdates && m_geometry.totalRows() > 0) {
        // Taken while m_geometry still describes the rows the person is looking at.
        anchor = scrollAnchor();
    }
    closeSwipeActions(false);

    // Re-key the rows on screen; rows that went away or are asked again leave.
    std::vector<TableRowAnimator::Move> animations;
    std::map<IndexPath, UITableViewCell*> moved;
    std::map<UITableViewCell*, QRectF> oldRects;
    std::set<IndexPath> keptPaths;
    // Each live cell takes one of three ways: a kept row is stored under its new path, a reloaded
    // one is recycled to be made again, and a deleted one is recycled or left to animate out.
    // m_visibleCells itself stays unchanged until the loop is over.
    for (auto& [oldPath, cell] : m_visibleCells) {
        const auto newPath = map.newPath(oldPath);
        const QRectF oldRect = cell->geometry();
        if (newPath && !map.isReloaded(oldPath)) {
            moved[*newPath] = cell;
            oldRects[cell] = oldRect;
            keptPaths.insert(*newPath);
        } else if (newPath) {
            // A reloaded row: the old widget gives way to the new one at once, which it may be.
            m_rowKeys.insert(cell, rowKey(*newPath));
            recycleCell(cell, oldPath);
        } else {
            // A row that went: its widget shows nothing that comes back.
            m_rowKeys.remove(cell);
            if (animation == UITableViewRowAnimation::None) {
                recycleCell(cell, oldPath);
            } else {
                if (m_tableDelegate) {
                    // Told here because this way does not go through recycleCell, which would
                    // otherwise do it.
                    m_tableDelegate->didEndDisplayingCell(this, cell, oldPath);
                }
                animations.push_back({cell, oldRect, m_rowAnimator->edgeRect(oldRect, animation), true});
            }
        }
    }
    m_visibleCells = std::move(moved);
    // The selection follows its rows to their new paths; deleted and reloaded rows lose theirs.
    std::set<IndexPath> selected;
    for (const IndexPath& path : m_selected) {
        if (auto newPath = map.newPath(path); newPath && !map.isReloaded(path)) {
            selected.insert(*newPath);
        }
    }
    m_selected = std::move(selected);
    // A section view waits under the place its section moves to; one whose section went, under none.
    m_sectionViews->dropAll([&map](int section, bool footer) {
        const std::optional<int> moved = map.newSection(section);
        return moved ? TableSectionViews::placeKey(*moved, footer) : QString();
    });

    rebuildGeometry();
    for (auto& [path, cell] : m_visibleCells) {
        m_rowKeys.insert(cell, rowKey(path)); // a row that moved has a new place
    }
    if (anchor) {
        if (auto newPath = map.newPath(anchor->indexPath)) {
            anchor->indexPath = *newPath;
            restoreScrollAnchor(*anchor);
        }
    } else {
        clampOffsetToContent();
    }
    // Leaving rows stay in the animation list so layout does not recycle them twice.
    m_rowAnimator->hold(animations);
    layoutSubviews();
    for (auto& [path, cell] : m_visibleCells) {
        configureCellState(cell, path);
    }
    if (animation == UITableViewRowAnimation::None) {
        m_rowAnimator->hold({});
        return;
    }
    // After the layout, a cell with an old rectangle is a kept row and slides from there, unless
    // it lands on the same pixels. Any other cell was made in this update, for an inserted,
    // reloaded or newly uncovered row, and comes in from the rectangle edgeRect gives.
    for (auto& [path, cell] : m_visibleCells) {
        const QRectF target = rectForRowAtIndexPath(path);
        if (auto it = oldRects.find(cell); it != oldRects.end()) {
            if (it->second != pixelRect(target)) {
                animations.push_back({cell, it->second, target, false});
            }
        } else {
            animations.push_back({cell, m_rowAnimator->edgeRect(target, animation), target, false});
        }
    }
    m_rowAnimator->start(std::move(animations));
}

bool UITableView::isAnimatingRows() const {
    return m_rowAnimator->isRunning();
}

// Counts all row widgets: live ones, ones animating out, and ones waiting in the pool. A cell
// leaves one group as it joins another, so none counts twice.
int UITableView::rowWidgetCount() const {
    return int(m_visibleCells.size()) + m_rowAnimator->leavingCount() + m_cellPool.waitingCount();
}

// Selection.

bool UITableView::selectionAllowedNow() const {
    // While editing, either of the two editing flags is enough, and the normal flag plays no part.
    return m_editing ? (m_allowsSelectionDuringEditing || m_allowsMultipleSelectionDuringEditing)
                     : m_allowsSelection;
}

bool UITableView::multipleSelectionNow() const {
    return m_editing ? m_allowsMultipleSelectionDuringEditing : m_allowsMultipleSelection;
}

// Selection by the program: the delegate is not told, unlike in selectFromUser. Position None
// means no scrolling at all here, whereas scrollToRowAtIndexPath takes it as the smallest scroll
// that shows the row.
void UITableView::selectRowAtIndexPath(const IndexPath& indexPath, bool animated,
                                       UITableViewScrollPosition position) {
    if (!m_geometry.contains(indexPath)) {
        return;
    }
    if (!multipleSelectionNow()) {
        // Loops over a copy, because deselecting erases from m_selected.
        for (const IndexPath& other : std::set<IndexPath>(m_selected)) {
            if (other != indexPath) {
                deselectRowAtIndexPath(other, animated);
            }
        }
    }
    m_selected.insert(indexPath);
    if (UITableViewCell* cell = liveCell(indexPath)) {
        cell->setSelected(true, animated);
    }
    if (position != UITableViewScrollPosition::None) {
        scrollToRowAtIndexPath(indexPath, position, animated);
    }
}

void UITableView::deselectRowAtIndexPath(const IndexPath& indexPath, bool animated) {
    m_selected.erase(indexPath);
    if (UITableViewCell* cell = liveCell(indexPath)) {
        cell->setSelected(false, animated);
    }
}

// With several rows selected, this is the first in the set's order, not the one selected last.
std::optional<IndexPath> UITableView::indexPathForSelectedRow() const {
    if (m_selected.empty()) {
        return std::nullopt;
    }
    return *m_selected.begin();
}

QList<IndexPath> UITableView::indexPathsForSelectedRows() const {
    return QList<IndexPath>(m_selected.begin(), m_selected.end());
}

// A change of mode clears the selection without telling the delegate. Only live cells are switched
// here; cells made later pick up the mode in configureCellState.
void UITableView::setEditing(bool editing, bool animated) {
    if (m_editing == editing) {
        return;
    }
    closeSwipeActions(false);
    m_editing = editing;
    for (const IndexPath& path : std::set<IndexPath>(m_selected)) {
        deselectRowAtIndexPath(path, false);
    }
    for (auto& [path, cell] : m_visibleCells) {
        cell->setShowsEditingCheck(m_allowsMultipleSelectionDuringEditing);
        cell->setEditing(editing, animated);
    }
}

// Remembers the highlighted row so that handlePressEnded can undo it. While a row's swipe actions
// are open nothing is highlighted, because the tap will only close them.
void UITableView::handlePress(QPointF contentPoint) {
    if (m_swipe->row() || !selectionAllowedNow()) {
        return;
    }
    const auto path = indexPathForRowAtPoint(contentPoint);
    if (!path || (m_tableDelegate && !m_tableDelegate->shouldHighlightRowAtIndexPath(this, *path))) {
        return;
    }
    m_pressedRow = path;
    if (UITableViewCell* cell = liveCell(*path)) {
        cell->setHighlighted(true, false);
    }
}

// Also runs when the press became a drag. If the row was recycled meanwhile, recycleCell has
// already cleared m_pressedRow and nothing is left to do.
void UITableView::handlePressEnded() {
    if (!m_pressedRow) {
        return;
    }
    if (UITableViewCell* cell = liveCell(*m_pressedRow)) {
        cell->setHighlighted(false, false);
    }
    m_pressedRow.reset();
}

// With swipe actions open, the tap is used up by closing them and selects nothing, even on another
// row.
void UITableView::handleTap(QPointF contentPoint) {
    if (m_swipe->row()) {
        closeSwipeActions(true);
        return;
    }
    if (const auto path = indexPathForRowAtPoint(contentPoint)) {
        selectFromUser(*path);
    }
}

// Selection by the person, with the delegate asked beforehand and told afterwards. With multiple
// selection a second choice of the same row deselects it; with single selection the row stays
// selected and didSelectRowAtIndexPath is called again.
void UITableView::selectFromUser(const IndexPath& path) {
    if (!selectionAllowedNow()) {
        return;
    }
    if (m_tableDelegate && !m_tableDelegate->shouldHighlightRowAtIndexPath(this, path)) {
        return;
    }
    if (multipleSelectionNow() && m_selected.count(path)) {
        deselectRowAtIndexPath(path, false);
        if (m_tableDelegate) {
            m_tableDelegate->didDeselectRowAtIndexPath(this, path);
        }
        return;
    }
    // The delegate may refuse with nullopt or name another row. From here on only the target
    // counts, and it is checked because the answer may name a row that does not exist.
    const auto target = m_tableDelegate ? m_tableDelegate->willSelectRowAtIndexPath(this, path) : path;
    if (!target || !m_geometry.contains(*target)) {
        return;
    }
    if (!multipleSelectionNow()) {
        for (const IndexPath& other : std::set<IndexPath>(m_selected)) {
            if (other != *target) {
                deselectRowAtIndexPath(other, false);
                if (m_tableDelegate) {
                    m_tableDelegate->didDeselectRowAtIndexPath(this, other);
                }
            }
        }
    }
    m_selected.insert(*target);
    if (UITableViewCell* cell = liveCell(*target)) {
        cell->setSelected(true, false);
    }
    // Told last, when the set and the cell already agree. Nothing after this touches the table, so
    // the delegate may change the selection or reload from here.
    if (m_tableDelegate) {
        m_tableDelegate->didSelectRowAtIndexPath(this, *target);
    }
}

// Swipe actions.

std::optional<IndexPath> UITableView::swipedIndexPath() const {
    return m_swipe->row();
}

void UITableView::closeSwipeActions(bool animated) {
    m_swipe->close(animated);
}

UISwipeActionsConfigurationPtr UITableView::swipeActionsConfiguration(const IndexPath& path) const {
    return m_swipe->configurationFor(path);
}

bool UITableView::openSwipeActions(const IndexPath& path) {
    return m_swipe->open(path);
}

bool UITableView::performSwipeAction(const IndexPath& path, int index) {
    return m_swipe->perform(path, index);
}

bool UITableView::shouldTakeHorizontalDrag(QPointF contentPoint) {
    return m_swipe->beginDrag(contentPoint);
}

void UITableView::handleHorizontalDrag(double dx, bool finished) {
    m_swipe->drag(dx, finished);
}

// Scroll anchors.

UITableView::ScrollAnchor UITableView::scrollAnchor() const {
    // Finds the row at the visible top and how far the top lies into it. With rows of 44 and a top
    // at 130, that is row 2, which starts at 88, with an offset of 42.
    const double top = contentOffset().y() + contentInset().top;
    auto rows = m_geometry.rowsIn(top, top + 1);
    if (rows.empty()) {
        // No row crosses the top, for instance because a section header is there, so the first row
        // further down serves. Its offset is then negative: -20 for a row starting 20 below the
        // top.
        rows = m_geometry.rowsIn(top, top + height());
    }
    if (rows.empty()) {
        return {};
    }
    return {rows.front(), top - m_geometry.rowTop(rows.front())};
}

void UITableView::restoreScrollAnchor(const ScrollAnchor& anchor) {
    if (!m_geometry.contains(anchor.indexPath)) {
        return;
    }
    // The reverse of scrollAnchor. If two rows of 44 were inserted above, the row from 88 now
    // starts at 176, and 176 + 42 = 218 puts the same line at the top again, 88 further than the
    // old 130.
    const double y = m_geometry.rowTop(anchor.indexPath) + anchor.offsetInRow - contentInset().top;
    setContentOffset({contentOffset().x(), y});
}

/*
 * Shows the items of a data source as cell widgets, making them only for the area on screen and a
 * margin around it. prepare() reads the counts and lets the layout compute frames;
 * layoutSubviews() then compares the elements the layout wants with the widgets in use, recycles
 * those no longer wanted and asks the data source for the new ones. Recycled widgets wait in two
 * pools, one for cells and one for supplementary views, from which the dequeue methods serve the
 * data source. Selection is stored by index path, apart from the cells, so it outlives a cell that
 * scrolls away.
 */
#include "UICollectionView.h"

#include "Log.h"
#include "UIAccessibility.h"
#include "UICollectionViewDataSource.h"
#include "UICollectionViewDelegate.h"
#include "UICollectionViewFlowLayout.h"
#include "UICollectionViewLayout.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Elements this far beyond each edge are kept as well, so a short scroll does not uncover an empty
// strip.
constexpr double kLayoutMargin = 60;

QString supplementaryPoolKey(const QString& kind, const QString& identifier) {
    // One pool serves all kinds, so the kind is part of the key; a header and a footer registered
    // under the same identifier stay apart.
    return kind + QLatin1Char('/') + identifier;
}

QRect pixelRect(const QRectF& rect) {
    // Rounds the edges, not the size, so neighbours that share an edge still meet. A span from
    // 10.4 to 20.6 becomes 10 to 21, and the next one starts at 21; rounding its width of 10.2 to
    // 10 would leave a gap.
    const int left = int(std::lround(rect.left()));
    const int top = int(std::lround(rect.top()));
    return {left, top, int(std::lround(rect.right())) - left, int(std::lround(rect.bottom())) - top};
}

} // namespace

UICollectionView::UICollectionView(std::shared_ptr<UICollectionViewLayout> layout, QWidget* parent)
    : UIScrollView(parent),
      m_layout(layout ? std::move(layout) : std::make_shared<UICollectionViewFlowLayout>()) {
    setBackgroundColor(Qt::black);
}

UICollectionView::~UICollectionView() = default;

void UICollectionView::setCollectionViewLayout(std::shared_ptr<UICollectionViewLayout> layout) {
    if (!layout) {
        return;
    }
    m_layout = std::move(layout);
    // Before the first load there is nothing to redo, as layoutSubviews() will load with the new
    // layout.
    if (m_loaded) {
        reloadData();
    }
}

void UICollectionView::setDelegate(UICollectionViewDelegate* delegate) {
    m_collectionDelegate = delegate;
    // The scroll view has its own setter for the delegate, so both are given the same one here.
    UIScrollView::setDelegate(delegate);
}

void UICollectionView::registerClass(const QString& identifier, CellFactory factory) {
    // The pool deals in plain QWidget pointers. Dequeuing casts back without a check, which holds
    // because only cell factories are registered in this pool and only cells are put back.
    m_cellPool.registerFactory(identifier, [factory](const QString& id) -> QWidget* { return factory(id); });
}

void UICollectionView::registerSupplementaryClass(const QString& kind, const QString& identifier,
                                                  SupplementaryFactory factory) {
    // The factory gets the bare identifier, not the pool's combined key. The view should report
    // that same identifier, because recycleSupplementary() builds the key again from it.
    m_supplementaryPool.registerFactory(
        supplementaryPoolKey(kind, identifier),
        [factory, identifier](const QString&) -> QWidget* { return factory(identifier); });
}

UICollectionViewCell* UICollectionView::dequeueReusableCellWithReuseIdentifier(const QString& identifier,
                                                                               const IndexPath& indexPath) {
    Q_UNUSED(indexPath);
    // An item gets back the view that showed it, so the focus stays on that item.
    bool showedItem = false;
    auto* cell = static_cast<UICollectionViewCell*>(m_cellPool.take(identifier, m_makingKey, &showedItem));
    if (cell) {
        cell->prepareForReuse();
        // Marks a cell that served another item while the data source fills it in;
        // layoutSubviews() clears the mark once the cell is returned. Outside such a request
        // m_makingKey is empty and no mark is set.
        if (!showedItem && !m_makingKey.isEmpty()) {
            UIAccessibility::setShowingAnotherRow(cell, true);
        }
        return cell;
    }
    logError(QStringLiteral("collection: no cell class registered for \"%1\"").arg(identifier));
    // An unregistered identifier is logged and still yields a usable cell, so the data source does
    // not have to handle null.
    return new UICollectionViewCell(identifier);
}

UICollectionReusableView*
UICollectionView::dequeueReusableSupplementaryViewOfKind(const QString& kind, const QString& identifier,
                                                         const IndexPath& indexPath) {
    Q_UNUSED(indexPath);
    // No place key is passed here, so a supplementary view is not tied to the section it last
    // served.
    auto* view = static_cast<UICollectionReusableView*>(
        m_supplementaryPool.take(supplementaryPoolKey(kind, identifier)));
    if (view) {
        view->prepareForReuse();
        return view;
    }
    logError(QStringLiteral("collection: no %1 class registered for \"%2\"").arg(kind, identifier));
    return new UICollectionReusableView(identifier);
}

int UICollectionView::numberOfItemsInSection(int section) const {
    // A section out of range has no items.
    return section >= 0 && section < numberOfSections() ? m_itemCounts[size_t(section)] : 0;
}

void UICollectionView::prepare() {
    m_itemCounts.clear();
    if (m_dataSource) {
        const int sections = std::max(0, m_dataSource->numberOfSectionsInCollectionView(this));
        for (int s = 0; s < sections; ++s) {
            // One entry per section; a negative count from the data source is treated as zero.
            m_itemCounts.push_back(std::max(0, m_dataSource->numberOfItemsInSection(this, s)));
        }
    }
    // The counts must be complete by now, since the layout is handed this view and can ask it for
    // them.
    m_layout->prepareLayout(this);
    m_preparedSize = size();
    // Set before the content size changes, so that a layout pass set off by that change would not
    // start loading again.
    m_loaded = true;
    setContentSize(m_layout->collectionViewContentSize());
}

void UICollectionView::reloadData() {
    // Comes before prepare(), so the delegate hears about cells leaving under the paths they were
    // shown at.
    recycleEverything();
    m_selected.clear();
    m_pressed.reset();
    prepare();
    const QPointF max = maximumContentOffset();
    // Content that shrank may leave the offset beyond its end: at 900 with a new maximum of 500 it
    // goes to 500. A drag or deceleration in progress is not disturbed.
    if (!isDragging() && !isDecelerating() &&
        (contentOffset().x() > max.x() || contentOffset().y() > max.y())) {
        setContentOffset({std::min(contentOffset().x(), max.x()), std::min(contentOffset().y(), max.y())});
    }
    layoutSubviews();
}

void UICollectionView::reloadItemsAtIndexPaths(const QList<IndexPath>& paths) {
    for (const IndexPath& path : paths) {
        auto it = m_visibleCells.find(path);
        if (it == m_visibleCells.end()) {
            // An item without a cell needs nothing now; its data is read when a cell is made for
            // it.
            continue;
        }
        UICollectionViewCell* old = it->second;
        // Taken out of the map first because recycleCell() calls the delegate, which may look up
        // cells in this view. The layout pass below then finds the item without a cell and asks
        // for a new one. Item counts and frames are not computed again here.
        m_visibleCells.erase(it);
        recycleCell(old, path);
    }
    layoutSubviews();
}

void UICollectionView::insertItemsAtIndexPaths(const QList<IndexPath>& paths) {
    Q_UNUSED(paths);
    // The paths are not used: everything is read again, which also clears the selection.
    reloadData();
}

void UICollectionView::deleteItemsAtIndexPaths(const QList<IndexPath>& paths) {
    Q_UNUSED(paths);
    reloadData();
}

void UICollectionView::reloadSections(const QList<int>& sections) {
    Q_UNUSED(sections);
    reloadData();
}

void UICollectionView::recycleCell(UICollectionViewCell* cell, const IndexPath& path) {
    if (m_collectionDelegate) {
        // The delegate is told while the cell still exists and has not gone back to the pool.
        m_collectionDelegate->didEndDisplayingCell(this, cell, path);
    }
    if (m_pressed == path) {
        m_pressed.reset();
    }
    // take() also removes the entry, so no key is left behind for a cell that is about to be
    // deleted. The key lets the same item find this cell again.
    const QString key = m_itemKeys.take(cell);
    // Without an identifier nothing could ask for the cell again, so it is destroyed instead of
    // pooled.
    if (cell->reuseIdentifier().isEmpty()) {
        cell->hide();
        cell->deleteLater();
        return;
    }
    m_cellPool.put(cell->reuseIdentifier(), cell, key);
}

void UICollectionView::recycleSupplementary(UICollectionReusableView* view) {
    if (view->reuseIdentifier().isEmpty()) {
        view->hide();
        view->deleteLater();
        return;
    }
    // layoutSubviews() stored the kind on the view, as the view itself knows only its identifier.
    const QString kind = view->property("lanxuElementKind").toString();
    m_supplementaryPool.put(supplementaryPoolKey(kind, view->reuseIdentifier()), view);
}

void UICollectionView::recycleEverything() {
    // The map is moved out and emptied before the loop, so delegate callbacks made during it do
    // not find cells that are being recycled.
    auto cells = std::move(m_visibleCells);
    m_visibleCells.clear();
    for (auto& [path, cell] : cells) {
        recycleCell(cell, path);
    }
    auto views = std::move(m_visibleSupplementary);
    m_visibleSupplementary.clear();
    for (auto& [key, view] : views) {
        recycleSupplementary(view);
    }
}

void UICollectionView::layoutSubviews() {
    if (!m_dataSource || width() <= 0 || height() <= 0) {
        return;
    }
    if (!m_loaded) {
        // reloadData() calls this method again at its end, by which time m_loaded is true, so the
        // recursion stops after one step.
        reloadData();
        return;
    }
    // A new size changes the frames but not the items, so existing cells are kept and moved
    // further down.
    if (m_preparedSize != size()) {
        prepare();
    }
    const QRectF visible =
        visibleContentRect().adjusted(-kLayoutMargin, -kLayoutMargin, kLayoutMargin, kLayoutMargin);
    const auto elements = m_layout->layoutAttributesForElementsInRect(visible);
    std::set<IndexPath> wantedCells;
    std::set<SupplementaryKey> wantedViews;
    for (const auto& a : elements) {
        if (a.isCell()) {
            wantedCells.insert(a.indexPath);
        } else {
            wantedViews.insert({a.representedElementKind, a.indexPath});
        }
    }
    for (auto it = m_visibleCells.begin(); it != m_visibleCells.end();) {
        if (!wantedCells.count(it->first)) {
            auto* cell = it->second;
            // The path is copied because erasing the entry destroys the key it refers to, and the
            // delegate still needs it afterwards.
            const IndexPath path = it->first;
            it = m_visibleCells.erase(it);
            recycleCell(cell, path);
        } else {
            ++it;
        }
    }
    for (auto it = m_visibleSupplementary.begin(); it != m_visibleSupplementary.end();) {
        if (!wantedViews.count(it->first)) {
            recycleSupplementary(it->second);
            it = m_visibleSupplementary.erase(it);
        } else {
            ++it;
        }
    }
    std::set<QString> comingKeys;
    for (const IndexPath& path : wantedCells) {
        if (!m_visibleCells.count(path)) {
            // Collected after the departed cells are gone and handed to the pool before the first
            // dequeue, so the pool knows which places this pass is about to fill.
            comingKeys.insert(ReusePool::placeKey(path.section, path.item()));
        }
    }
    m_cellPool.setWantedKeys(std::move(comingKeys));
    for (const auto& a : elements) {
        if (a.isCell()) {
            auto it = m_visibleCells.find(a.indexPath);
            UICollectionViewCell* cell = it == m_visibleCells.end() ? nullptr : it->second;
            if (!cell) {
                const QString key = ReusePool::placeKey(a.indexPath.section, a.indexPath.item());
                // Tells a dequeue made inside the data source's call which item the cell is for.
                // The former value is put back afterwards, so a nested pass does not disturb an
                // outer one.
                const QString making = std::exchange(m_makingKey, key);
                cell = m_dataSource->cellForItemAtIndexPath(this, a.indexPath);
                m_makingKey = making;
                if (cell) {
                    UIAccessibility::setShowingAnotherRow(cell, false);
                }
                if (!cell) {
                    logError(
                        QStringLiteral("collection: the data source gave no cell for item %1 of section %2")
                            .arg(a.indexPath.item())
                            .arg(a.indexPath.section));
                    // A blank cell takes the item's place, so the item counts as shown and is not
                    // asked for and logged again on the next pass.
                    cell = new UICollectionViewCell();
                }
                cell->setParent(contentView());
                m_itemKeys.insert(cell, key);
                // Selection, frame and the delegate's last changes are applied before show(), so
                // the cell does not appear first in an outdated state. The show() is needed
                // because Qt hides a widget when its parent changes.
                cell->setSelected(m_selected.count(a.indexPath) > 0);
                m_visibleCells[a.indexPath] = cell;
                cell->setGeometry(pixelRect(a.frame));
                if (m_collectionDelegate) {
                    m_collectionDelegate->willDisplayCell(this, cell, a.indexPath);
                }
                cell->show();
            } else if (cell->geometry() != pixelRect(a.frame)) {
                // Reached when the layout moved an item that keeps its cell; an unchanged frame
                // costs nothing.
                cell->setGeometry(pixelRect(a.frame));
            }
            continue;
        }
        const SupplementaryKey key{a.representedElementKind, a.indexPath};
        auto it = m_visibleSupplementary.find(key);
        UICollectionReusableView* view = it == m_visibleSupplementary.end() ? nullptr : it->second;
        if (!view) {
            view =
                m_dataSource->viewForSupplementaryElementOfKind(this, a.representedElementKind, a.indexPath);
            if (!view) {
                // Null is allowed here and leaves the place empty; the data source is asked again
                // on the next pass.
                continue;
            }
            view->setProperty("lanxuElementKind", a.representedElementKind);
            view->setParent(contentView());
            m_visibleSupplementary[key] = view;
            view->show();
        }
        view->setGeometry(pixelRect(a.frame));
    }
    // Left to the end so that a view recycled and taken again within this pass is not hidden in
    // between.
    m_cellPool.hideWaiting();
    m_supplementaryPool.hideWaiting();
}

UICollectionViewCell* UICollectionView::cellForItemAtIndexPath(const IndexPath& indexPath) const {
    UICollectionViewCell* cell = liveCell(indexPath);
    // Cells that exist only in the margin outside the visible area are not reported; liveCell()
    // finds those as well.
    return cell && QRectF(cell->geometry()).intersects(visibleContentRect()) ? cell : nullptr;
}

UICollectionViewCell* UICollectionView::liveCell(const IndexPath& indexPath) const {
    auto it = m_visibleCells.find(indexPath);
    return it == m_visibleCells.end() ? nullptr : it->second;
}

QList<UICollectionViewCell*> UICollectionView::visibleCells() const {
    QList<UICollectionViewCell*> cells;
    for (const IndexPath& path : indexPathsForVisibleItems()) {
        // No null gets into the list, because the paths were picked by the same visibility test
        // that cellForItemAtIndexPath() applies.
        cells.append(cellForItemAtIndexPath(path));
    }
    return cells;
}

QList<IndexPath> UICollectionView::indexPathsForVisibleItems() const {
    QList<IndexPath> paths;
    const QRectF visible = visibleContentRect();
    for (const auto& [path, cell] : m_visibleCells) {
        if (QRectF(cell->geometry()).intersects(visible)) {
            paths.append(path);
        }
    }
    return paths;
}

std::optional<IndexPath> UICollectionView::indexPathForItemAtPoint(QPointF contentPoint) const {
    // The probe is one unit wide and high because an empty rectangle intersects nothing in Qt. It
    // can touch a neighbour too, so the exact point is tested against each frame.
    for (const auto& a : m_layout->layoutAttributesForElementsInRect(QRectF(contentPoint, QSizeF(1, 1)))) {
        if (a.isCell() && a.frame.contains(contentPoint)) {
            return a.indexPath;
        }
    }
    return std::nullopt;
}

std::optional<IndexPath> UICollectionView::indexPathForCell(const UICollectionViewCell* cell) const {
    // Cells are keyed by path, so finding the path means a linear search, which covers the margin
    // cells as well.
    for (const auto& [path, visible] : m_visibleCells) {
        if (visible == cell) {
            return path;
        }
    }
    return std::nullopt;
}

UICollectionReusableView*
UICollectionView::supplementaryViewForElementKind(const QString& kind, const IndexPath& indexPath) const {
    auto it = m_visibleSupplementary.find({kind, indexPath});
    return it == m_visibleSupplementary.end() ? nullptr : it->second;
}

QRectF UICollectionView::frameForItemAtIndexPath(const IndexPath& indexPath) const {
    const auto a = m_layout->layoutAttributesForItemAtIndexPath(indexPath);
    // An item the layout does not know gives an empty rectangle.
    return a ? a->frame : QRectF();
}

void UICollectionView::scrollToItemAtIndexPath(const IndexPath& indexPath,
                                               UICollectionViewScrollPosition position, bool animated) {
    const auto a = m_layout->layoutAttributesForItemAtIndexPath(indexPath);
    if (!a) {
        logWarning(QStringLiteral("collection: cannot scroll to item %1 of section %2, it does not exist")
                       .arg(indexPath.item())
                       .arg(indexPath.section));
        return;
    }
    const QRectF f = a->frame;
    const UIEdgeInsets inset = contentInset();
    // Starts from the current offset because each position changes one axis and leaves the other
    // alone.
    QPointF target = contentOffset();
    switch (position) {
    case UICollectionViewScrollPosition::Top:
        target.ry() = f.top() - inset.top;
        break;
    case UICollectionViewScrollPosition::CenteredVertically:
        // Centres within the area between the insets. With a height of 800, a top inset of 100 and
        // no bottom inset, 700 remain; an item centred at 1000 gives 1000 - 350 - 100 = 550 and
        // appears at 450, the middle of that area.
        target.ry() = f.center().y() - (height() - inset.vertical()) / 2.0 - inset.top;
        break;
    case UICollectionViewScrollPosition::Bottom:
        target.ry() = f.bottom() - height() + inset.bottom;
        break;
    case UICollectionViewScrollPosition::Left:
        target.rx() = f.left() - inset.left;
        break;
    case UICollectionViewScrollPosition::CenteredHorizontally:
        target.rx() = f.center().x() - (width() - inset.horizontal()) / 2.0 - inset.left;
        break;
    case UICollectionViewScrollPosition::Right:
        target.rx() = f.right() - width() + inset.right;
        break;
    case UICollectionViewScrollPosition::None:
        // With no position asked for, the base class does the scrolling and the clamping below is
        // skipped.
        scrollRectToVisible(f, animated);
        return;
    }
    const QPointF min = minimumContentOffset();
    const QPointF max = maximumContentOffset();
    // Items near either end cannot reach the wanted position, so the offset stops at the scroll
    // limits.
    setContentOffset({std::clamp(target.x(), min.x(), max.x()), std::clamp(target.y(), min.y(), max.y())},
                     animated);
}

void UICollectionView::selectItemAtIndexPath(const IndexPath& indexPath, bool animated,
                                             UICollectionViewScrollPosition position) {
    if (!m_allowsMultipleSelection) {
        // Loops over a copy, since deselecting erases from m_selected. The delegate is not told of
        // changes made through this method, unlike those made by selectFromUser().
        for (const IndexPath& other : std::set<IndexPath>(m_selected)) {
            deselectItemAtIndexPath(other, animated);
        }
    }
    // The item need not have a cell now; layoutSubviews() applies the stored selection when it
    // makes one.
    m_selected.insert(indexPath);
    if (auto* cell = liveCell(indexPath)) {
        cell->setSelected(true);
    }
    if (position != UICollectionViewScrollPosition::None) {
        scrollToItemAtIndexPath(indexPath, position, animated);
    }
}

void UICollectionView::deselectItemAtIndexPath(const IndexPath& indexPath, bool animated) {
    Q_UNUSED(animated);
    m_selected.erase(indexPath);
    if (auto* cell = liveCell(indexPath)) {
        cell->setSelected(false);
    }
}

QList<IndexPath> UICollectionView::indexPathsForSelectedItems() const {
    return QList<IndexPath>(m_selected.begin(), m_selected.end());
}

int UICollectionView::elementWidgetCount() const {
    // Includes the widgets waiting in the pools, not just those in use.
    return int(m_visibleCells.size() + m_visibleSupplementary.size()) + m_cellPool.waitingCount() +
           m_supplementaryPool.waitingCount();
}

void UICollectionView::handlePress(QPointF contentPoint) {
    if (!m_allowsSelection) {
        return;
    }
    // A press between items resets m_pressed to nothing.
    m_pressed = indexPathForItemAtPoint(contentPoint);
    if (m_pressed) {
        if (auto* cell = liveCell(*m_pressed)) {
            cell->setHighlighted(true);
        }
    }
}

void UICollectionView::handlePressEnded() {
    if (m_pressed) {
        // The cell is looked up again because a layout pass may have recycled or replaced it since
        // the press.
        if (auto* cell = liveCell(*m_pressed)) {
            cell->setHighlighted(false);
        }
    }
    m_pressed.reset();
}

void UICollectionView::handleTap(QPointF contentPoint) {
    if (const auto path = indexPathForItemAtPoint(contentPoint)) {
        selectFromUser(*path);
    }
}

void UICollectionView::selectFromUser(const IndexPath& path) {
    if (!m_allowsSelection) {
        return;
    }
    // With multiple selection a tap on a selected item turns it off, and the delegate's
    // shouldSelect is not asked for that.
    if (m_allowsMultipleSelection && m_selected.count(path)) {
        deselectItemAtIndexPath(path, false);
        if (m_collectionDelegate) {
            m_collectionDelegate->didDeselectItemAtIndexPath(this, path);
        }
        return;
    }
    // Asked before the other items are deselected, so a refusal leaves the selection as it was.
    if (m_collectionDelegate && !m_collectionDelegate->shouldSelectItemAtIndexPath(this, path)) {
        return;
    }
    if (!m_allowsMultipleSelection) {
        // A copy again, because both the deselection and the delegate's reaction to it can change
        // m_selected.
        for (const IndexPath& other : std::set<IndexPath>(m_selected)) {
            // A tap on the item already selected keeps it selected, and didSelect is reported once
            // more.
            if (other != path) {
                deselectItemAtIndexPath(other, false);
                if (m_collectionDelegate) {
                    m_collectionDelegate->didDeselectItemAtIndexPath(this, other);
                }
            }
        }
    }
    // Recorded before the delegate is called, so the delegate already finds the item among the
    // selected ones.
    m_selected.insert(path);
    if (auto* cell = liveCell(path)) {
        cell->setSelected(true);
    }
    if (m_collectionDelegate) {
        m_collectionDelegate->didSelectItemAtIndexPath(this, path);
    }
}

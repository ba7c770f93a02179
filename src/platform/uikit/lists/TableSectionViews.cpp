/*
 * Keeps the header and footer widgets for the sections near the visible part of a table, in two
 * maps keyed by section number. layout() drops the views of sections that moved out of range, then
 * places the view a section already has or gets one from the delegate, or failing that builds one
 * from the data source's title. A dropped view with a reuse identifier waits in the pool under its
 * place key; another is deleted, after the way to a focused control inside it is noted. The view
 * next made for that same key hands the focus to the matching control.
 */
#include "TableSectionViews.h"

#include "UIKeyboardNavigation.h"
#include "UITableView.h"
#include "UITableViewDataSource.h"
#include "UITableViewDelegate.h"
#include "UITableViewHeaderFooterView.h"

#include <QApplication>
#include <QLabel>

#include <algorithm>
#include <utility>

TableSectionViews::TableSectionViews(UITableView* table) : m_table(table) {}

QString TableSectionViews::placeKey(int section, bool footer) {
    // Header and footer of one section need different keys, so -1 and -2 stand where a row number
    // would go.
    return ReusePool::placeKey(section, footer ? -2 : -1);
}

void TableSectionViews::registerClass(const QString& identifier, ReusePool::Factory factory) {
    m_pool.registerFactory(identifier, std::move(factory));
}

QWidget* TableSectionViews::dequeue(const QString& identifier) {
    // m_makingKey is filled only while layout() asks the delegate for a view; a dequeue at another
    // time passes an empty key.
    QWidget* view = m_pool.take(identifier, m_makingKey);
    if (auto* headerFooter = qobject_cast<UITableViewHeaderFooterView*>(view)) {
        headerFooter->prepareForReuse();
    }
    return view;
}

QWidget* TableSectionViews::header(int section) const {
    auto it = m_headers.find(section);
    return it == m_headers.end() ? nullptr : it->second;
}

QWidget* TableSectionViews::footer(int section) const {
    auto it = m_footers.find(section);
    return it == m_footers.end() ? nullptr : it->second;
}

// drop() leaves the map entries alone, so the maps are cleared once both loops are done; until
// then they still point at views already pooled or due for deletion.
void TableSectionViews::dropAll(const std::function<QString(int section, bool footer)>& keyFor) {
    for (auto& [section, view] : m_headers) {
        drop(view, keyFor(section, false));
    }
    for (auto& [section, view] : m_footers) {
        drop(view, keyFor(section, true));
    }
    m_headers.clear();
    m_footers.clear();
}

void TableSectionViews::drop(QWidget* view, const QString& key) {
    auto* headerFooter = qobject_cast<UITableViewHeaderFooterView*>(view);
    if (headerFooter && !headerFooter->reuseIdentifier().isEmpty()) {
        m_pool.put(headerFooter->reuseIdentifier(), headerFooter, key);
        return;
    }
    QWidget* focused = QApplication::focusWidget();
    if (focused && view->isAncestorOf(focused)) {
        m_focusedKey = key;
        m_focusedPath.clear();
        // Walks up from the focused control and prepends, so the path reads from the view
        // downwards: the second child of the view's first child gives {0, 1}. An empty path stands
        // for the view itself.
        for (QWidget* step = focused; step != view; step = step->parentWidget()) {
            m_focusedPath.prepend(int(step->parentWidget()->children().indexOf(step)));
        }
        // Hidden with the focus, it would throw it to whatever Qt finds next (the bar's 返回).
        focused->clearFocus();
    }
    view->hide();
    // Deletion waits for the event loop because a control inside this view may be what set off the
    // reload.
    view->deleteLater();
}

void TableSectionViews::giveFocusToRemade(QWidget* view, const QString& key) {
    if (m_focusedKey != key) {
        return;
    }
    // Cleared before the walk, so one view at most tries to take the focus; if its children are
    // arranged differently and the path leads nowhere, the attempt is given up.
    m_focusedKey.clear();
    QWidget* step = view;
    for (const int index : std::exchange(m_focusedPath, {})) {
        const QObjectList& children = step->children();
        step = index >= 0 && index < children.size() ? qobject_cast<QWidget*>(children[index]) : nullptr;
        if (!step) {
            return;
        }
    }
    // Focus that has since gone to another widget is not taken away from it.
    if (step->isVisible() && !QApplication::focusWidget()) {
        UIKeyboardNavigation::shared().restore({step, -1});
    }
}

void TableSectionViews::layout() {
    const QRectF visible = m_table->visibleContentRect();
    const double top = visible.top() - UITableView::kLayoutMargin;
    const double bottom = visible.bottom() + UITableView::kLayoutMargin;
    const TableGeometry& geometry = m_table->m_geometry;
    const auto [first, last] = geometry.sectionsIn(top, bottom);
    UITableViewDelegate* delegate = m_table->m_tableDelegate;
    UITableViewDataSource* dataSource = m_table->m_dataSource;
    auto update = [&](std::map<int, QWidget*>& views, bool footer) {
        for (auto it = views.begin(); it != views.end();) {
            if (it->first < first || it->first > last) {
                drop(it->second, placeKey(it->first, footer));
                it = views.erase(it);
            } else {
                ++it;
            }
        }
        for (int s = first; s <= last; ++s) {
            const double height = footer ? geometry.footerHeight(s) : geometry.headerHeight(s);
            double y = footer ? geometry.footerTop(s) : geometry.headerTop(s);
            if (!footer && m_table->m_style == UITableViewStyle::Plain) {
                // Plain headers stick to the top while their section scrolls under them.
                const double pinned = m_table->contentOffset().y() + m_table->contentInset().top;
                // With a header at 100, 30 high, and the footer at 400, a pinned line of 250 puts
                // it at 250, one of 50 leaves it at 100, and one of 390 gives 370, so the
                // section's end pushes it out. The inner max keeps the upper bound from falling
                // below y, which std::clamp requires.
                y = std::clamp(pinned, y, std::max(y, geometry.footerTop(s) - height));
            }
            if (height <= 0 || (y + height < top || y > bottom)) {
                if (auto it = views.find(s); it != views.end()) {
                    drop(it->second, placeKey(s, footer));
                    views.erase(it);
                }
                continue;
            }
            QWidget* view = nullptr;
            if (auto it = views.find(s); it != views.end()) {
                view = it->second;
            } else {
                if (delegate) {
                    // The section whose view holds the focus gets that view back.
                    const QString making = std::exchange(m_makingKey, placeKey(s, footer));
                    view = footer ? delegate->viewForFooterInSection(m_table, s)
                                  : delegate->viewForHeaderInSection(m_table, s);
                    m_makingKey = making;
                }
                const QString title = view || !dataSource
                                          ? QString()
                                          : (footer ? dataSource->titleForFooterInSection(m_table, s)
                                                    : dataSource->titleForHeaderInSection(m_table, s));
                if (!view && !title.isEmpty()) {
                    auto* titled = new UITableViewHeaderFooterView();
                    titled->textLabel()->setText(title);
                    view = titled;
                }
                if (!view) {
                    continue;
                }
                view->setParent(m_table->contentView());
                views[s] = view;
            }
            // Repeated for views that already exist, since a pinned header's y changes with the
            // scroll offset.
            view->setGeometry(m_table->pixelRect({0, y, double(m_table->width()), height}));
            view->show();
            view->raise();
            giveFocusToRemade(view, placeKey(s, footer));
        }
    };
    if (last < first) {
        return;
    }
    // Headers go last because update() raises what it places, which leaves a pinned header above
    // the footers that scroll under it.
    update(m_footers, true);
    update(m_headers, false);
}

#pragma once

#include "ReusePool.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>

class UITableView;

// The section headers and footers of a table: made for the sections on screen (plain headers
// pinned to the top while their section scrolls under them), kept for reuse by identifier, and
// known by their place, so that one holding the focus (a search field in a header being edited,
// 全选 of a group whose tick reloads the list) gets its view, or its control, back.
class TableSectionViews {
public:
    explicit TableSectionViews(UITableView* table);
    TableSectionViews(const TableSectionViews&) = delete;
    TableSectionViews& operator=(const TableSectionViews&) = delete;

    // What a section's header (or footer) view is known by while it waits for reuse.
    [[nodiscard]] static QString placeKey(int section, bool footer);

    void registerClass(const QString& identifier, ReusePool::Factory factory);
    QWidget* dequeue(const QString& identifier);
    [[nodiscard]] QWidget* header(int section) const;
    [[nodiscard]] QWidget* footer(int section) const;
    // Places the views of the sections on screen, making and dropping them as they come and go.
    void layout();
    // Lets every view go, each to wait under the place `keyFor` gives its section (none: empty).
    void dropAll(const std::function<QString(int section, bool footer)>& keyFor);
    void hideWaiting() { m_pool.hideWaiting(); }

private:
    void drop(QWidget* view, const QString& key);
    void giveFocusToRemade(QWidget* view, const QString& key);

    UITableView* m_table;
    ReusePool m_pool;
    std::map<int, QWidget*> m_headers;
    std::map<int, QWidget*> m_footers;
    // The place of the view the delegate is making now (whichever dequeue it calls).
    QString m_makingKey;
    // A view made anew each time (not reused) that held the focus: its place, and the way from
    // it down to the control that had the focus, which the new view's same control gets.
    QString m_focusedKey;
    QList<int> m_focusedPath;
};

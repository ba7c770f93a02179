#pragma once

#include "IndexPath.h"

#include <QString>

class UITableView;
class UITableViewCell;

enum class UITableViewCellEditingStyle { None, Delete, Insert };

// What the table shows. numberOfRowsInSection and cellForRowAtIndexPath are required.
class UITableViewDataSource {
public:
    virtual ~UITableViewDataSource() = default;
    virtual int numberOfSectionsInTableView(UITableView* tableView) {
        Q_UNUSED(tableView);
        return 1;
    }
    virtual int numberOfRowsInSection(UITableView* tableView, int section) = 0;
    // A row about to come on screen; usually a dequeued cell. The table takes it over.
    virtual UITableViewCell* cellForRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) = 0;
    // What stays the same of a row while the rows around it change (a conversation's id): a list
    // laid out anew gives the row the widget that showed it before, so the focus and a screen
    // reader's element stay with the row's data. Empty: the row is known by its place.
    virtual QString keyForRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) {
        Q_UNUSED(tableView);
        Q_UNUSED(indexPath);
        return {};
    }
    virtual QString titleForHeaderInSection(UITableView* tableView, int section) {
        Q_UNUSED(tableView);
        Q_UNUSED(section);
        return {};
    }
    virtual QString titleForFooterInSection(UITableView* tableView, int section) {
        Q_UNUSED(tableView);
        Q_UNUSED(section);
        return {};
    }
    virtual bool canEditRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) {
        Q_UNUSED(tableView);
        Q_UNUSED(indexPath);
        return true;
    }
};

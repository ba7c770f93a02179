#pragma once

#include "IndexPath.h"
#include "UIContextualAction.h"
#include "UIScrollViewDelegate.h"

#include <optional>

class QWidget;
class UITableView;
class UITableViewCell;

// A row height that asks the row itself: it is measured (UITableViewCell::fittingHeight) when
// it first comes on screen, and counts as the table's estimated height until then.
inline constexpr double UITableViewAutomaticDimension = -2;

// Row sizes, section views and the user's actions on rows. Every operation is optional; a
// height of -1 means "use the table's own value".
class UITableViewDelegate : public UIScrollViewDelegate {
public:
    virtual double heightForRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) {
        Q_UNUSED(tableView);
        Q_UNUSED(indexPath);
        return -1;
    }
    virtual double heightForHeaderInSection(UITableView* tableView, int section) {
        Q_UNUSED(tableView);
        Q_UNUSED(section);
        return -1;
    }
    virtual double heightForFooterInSection(UITableView* tableView, int section) {
        Q_UNUSED(tableView);
        Q_UNUSED(section);
        return -1;
    }
    // Section views: the table takes them over and drops them when they leave the screen.
    virtual QWidget* viewForHeaderInSection(UITableView* tableView, int section) {
        Q_UNUSED(tableView);
        Q_UNUSED(section);
        return nullptr;
    }
    virtual QWidget* viewForFooterInSection(UITableView* tableView, int section) {
        Q_UNUSED(tableView);
        Q_UNUSED(section);
        return nullptr;
    }
    virtual void willDisplayCell(UITableView* tableView, UITableViewCell* cell, const IndexPath& indexPath) {
        Q_UNUSED(tableView);
        Q_UNUSED(cell);
        Q_UNUSED(indexPath);
    }
    virtual void didEndDisplayingCell(UITableView* tableView, UITableViewCell* cell,
                                      const IndexPath& indexPath) {
        Q_UNUSED(tableView);
        Q_UNUSED(cell);
        Q_UNUSED(indexPath);
    }
    virtual bool shouldHighlightRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) {
        Q_UNUSED(tableView);
        Q_UNUSED(indexPath);
        return true;
    }
    // Return another path to select that one instead, or nullopt to select nothing.
    virtual std::optional<IndexPath> willSelectRowAtIndexPath(UITableView* tableView,
                                                              const IndexPath& indexPath) {
        Q_UNUSED(tableView);
        return indexPath;
    }
    virtual void didSelectRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) {
        Q_UNUSED(tableView);
        Q_UNUSED(indexPath);
    }
    virtual void didDeselectRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) {
        Q_UNUSED(tableView);
        Q_UNUSED(indexPath);
    }
    // Buttons revealed by swiping a row to the left; nullptr for none.
    virtual UISwipeActionsConfigurationPtr
    trailingSwipeActionsConfigurationForRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) {
        Q_UNUSED(tableView);
        Q_UNUSED(indexPath);
        return nullptr;
    }
};

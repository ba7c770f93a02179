/*
 * Shows the promoted members of one tab and opens a member's orders on a tap. The tab's type goes
 * out as a request parameter, the answer comes back through takeRows into m_dataList, and the
 * table callbacks read their rows from that list. The type must be set before the first request,
 * because setListType only stores it and reloads nothing.
 */
#include "RVMinePromoteListController.h"

#include "RVMineEarnListItem.h"
#include "RVMinePromoteListCell.h"
#include "RVPersonalOrderListController.h"
#include "UIColorXXKit.h"
#include "UINavigationController.h"
#include "UITableView.h"

RVMinePromoteListController::RVMinePromoteListController(QObject* parent)
    : RVMinePagedListController(parent) {}

QVariantMap RVMinePromoteListController::fixedParamers() const {
    return {{QStringLiteral("state"), QString::number(m_listType)}};
}

void RVMinePromoteListController::configureTable(UITableView* tableView) {
    tableView->setSeparatorStyle(UITableViewCellSeparatorStyle::SingleLine);
    tableView->setSeparatorColor(UIColorXXKit::tableViewSeparatorColor());
    // Keeps the line out from under the avatar; the cell's text column begins at 75.
    tableView->setSeparatorInset(UIEdgeInsets{0, 76, 0, 0});
    tableView->registerClass<RVMinePromoteListCell>(QStringLiteral("RVMinePromoteListCell"));
}

// Parses the whole page before touching m_dataList, then replaces the list or extends it. The
// result is the size of this page, not of the list: 20 rows held and 5 added gives 5.
int RVMinePromoteListController::takeRows(const QVariant& data, bool isAdd) {
    QList<RVMinePromoteListItem> rows;
    for (const QJsonObject& object : RVMineEarnListItem::objectsUnder(data, QStringLiteral("list"))) {
        rows << RVMinePromoteListItem::fromJson(object);
    }
    if (!isAdd) {
        m_dataList.clear();
    }
    m_dataList += rows;
    return int(rows.size());
}

UITableViewCell* RVMinePromoteListController::cellForRowAtIndexPath(UITableView* tableView,
                                                                    const IndexPath& indexPath) {
    auto* cell = static_cast<RVMinePromoteListCell*>(
        tableView->dequeueReusableCellWithIdentifier(QStringLiteral("RVMinePromoteListCell"), indexPath));
    // The cast above holds because configureTable registers this class under the same identifier.
    // A row past the end of the data still gets a cell, since the table needs one, but it is left
    // unfilled.
    if (indexPath.row < m_dataList.size()) {
        cell->configList(m_dataList.at(indexPath.row));
    }
    return cell;
}

void RVMinePromoteListController::didSelectRowAtIndexPath(UITableView* tableView,
                                                          const IndexPath& indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    if (indexPath.row >= m_dataList.size()) {
        return;
    }
    // A reference into m_dataList, so it must not be used after anything that could reload the
    // list; here it is last read before the push.
    const RVMinePromoteListItem& item = m_dataList.at(indexPath.row);
    auto* orders = new RVPersonalOrderListController();
    orders->setMember_id(item.member_id);
    orders->setDisplayName(item.nickname);
    // Id, name and summary are handed over before the push, because the order screen reads them
    // while its view loads.
    orders->setDisplayTitle(RVMinePromoteListCell::summaryText(item));
    if (UINavigationController* navigation = navigationController()) {
        navigation->pushViewController(orders, true);
    } else {
        // Without a navigation controller nobody takes the new screen over, so it is released here
        // rather than leaked.
        UIViewController::releaseIfUnowned(orders);
    }
}

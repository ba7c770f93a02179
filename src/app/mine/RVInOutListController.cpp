/*
 * Fills the paged list of balance movements. takeRows turns a page of JSON into items and stores
 * them in m_dataList, from which cellForRowAtIndexPath configures the cells; selecting a row just
 * clears its highlight.
 */
#include "RVInOutListController.h"

#include "RVInOutListCell.h"
#include "RVMineEarnListItem.h"
#include "UIColorXXKit.h"
#include "UITableView.h"
#include "UIView.h"

RVInOutListController::RVInOutListController(QObject* parent) : RVMinePagedListController(parent) {}

void RVInOutListController::viewDidLoad() {
    setTitle(QStringLiteral("收支明细"));
    UIView::setBackgroundColor(view(), Qt::white);
    RVMinePagedListController::viewDidLoad();
}

void RVInOutListController::configureTable(UITableView* tableView) {
    tableView->setEstimatedRowHeight(73);
    tableView->setSeparatorColor(UIColorXXKit::tableViewSeparatorColor());
    tableView->setSeparatorInset(UIEdgeInsets{0, 16, 0, 0});
    tableView->registerClass<RVInOutListCell>(QStringLiteral("RVInOutListCell"));
}

int RVInOutListController::takeRows(const QVariant& data, bool isAdd) {
    QList<RVInOutListItem> rows;
    for (const QJsonObject& object : RVMineEarnListItem::objectsUnder(data, QStringLiteral("rows"))) {
        rows << RVInOutListItem::fromJson(object);
    }
    // A fresh load replaces the old rows and an added page goes after them. The new rows are
    // parsed before the old ones are dropped.
    if (!isAdd) {
        m_dataList.clear();
    }
    m_dataList += rows;
    // This is the size of the page just taken, not of the whole list: 20 rows added to 40 return
    // 20.
    return int(rows.size());
}

UITableViewCell* RVInOutListController::cellForRowAtIndexPath(UITableView* tableView,
                                                              const IndexPath& indexPath) {
    auto* cell = static_cast<RVInOutListCell*>(
        tableView->dequeueReusableCellWithIdentifier(QStringLiteral("RVInOutListCell"), indexPath));
    if (indexPath.row < m_dataList.size()) {
        cell->configList(m_dataList.at(indexPath.row));
    }
    return cell;
}

void RVInOutListController::didSelectRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
}

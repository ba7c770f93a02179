/*
 * Fills the base class's paged list with earning orders: the list type goes out as the fixed
 * "state" parameter, replies become items in m_dataList, and reused cells draw them. The base
 * reads that parameter once, as the view loads, so a type set later does not reach the requests. A
 * share tap runs from the cell through reqForShare to RVMineGoodsShare.
 */
#include "RVMineEarnListController.h"

#include "RVMineEarnListCell.h"
#include "RVMineGoodsShare.h"
#include "UITableView.h"

#include <QPointer>

RVMineEarnListController::RVMineEarnListController(QObject* parent) : RVMinePagedListController(parent) {}

QVariantMap RVMineEarnListController::fixedParamers() const {
    return {{QStringLiteral("state"), QString::number(m_listType)}};
}

void RVMineEarnListController::configureTable(UITableView* tableView) {
    tableView->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    tableView->setAllowsSelection(false);
    tableView->registerClass<RVMineEarnListCell>(QStringLiteral("RVMineEarnListCell"));
}

int RVMineEarnListController::takeRows(const QVariant& data, bool isAdd) {
    QList<RVMineEarnListItem> rows;
    for (const QJsonObject& object : RVMineEarnListItem::objectsUnder(data, QStringLiteral("list"))) {
        rows << RVMineEarnListItem::fromJson(object);
    }
    if (!isAdd) {
        m_dataList.clear();
    }
    m_dataList += rows;
    // The count of this page, not of all kept rows: the base passes it to the pager before asking
    // whether more pages follow.
    return int(rows.size());
}

UITableViewCell* RVMineEarnListController::cellForRowAtIndexPath(UITableView* tableView,
                                                                 const IndexPath& indexPath) {
    auto* cell = static_cast<RVMineEarnListCell*>(
        tableView->dequeueReusableCellWithIdentifier(QStringLiteral("RVMineEarnListCell"), indexPath));
    if (indexPath.row < m_dataList.size()) {
        cell->configList(m_dataList.at(indexPath.row));
    }
    // The block stays with a reusable cell, so it must not assume that the controller is still
    // alive when the tap comes.
    QPointer<RVMineEarnListController> guard(this);
    cell->setClickShareBtnBlock([guard](const RVMineEarnListItem& item) {
        if (guard) {
            guard->reqForShare(item);
        }
    });
    return cell;
}

void RVMineEarnListController::reqForShare(const RVMineEarnListItem& item) {
    RVMineGoodsShare::shareGoods(item.sku_id, view());
}

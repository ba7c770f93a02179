#pragma once

#include "RVMineEarnListItem.h"
#include "RVMinePagedListController.h"

#include <QList>

// One tab of my income: the user's orders in one settlement state ("state" = the tab index:
// 0 全部, 1 已到账, 2 未到账, 3 已失效), each row with its share button. The member's order
// list is the same list for one member.
class RVMineEarnListController : public RVMinePagedListController {
    Q_OBJECT
public:
    explicit RVMineEarnListController(QObject* parent = nullptr);

    // Set before the view loads.
    void setListType(quint64 listType) { m_listType = listType; }
    [[nodiscard]] quint64 listType() const { return m_listType; }
    [[nodiscard]] const QList<RVMineEarnListItem>& dataList() const { return m_dataList; }

    // Shares the order's goods, with its HUDs on this list's view.
    void reqForShare(const RVMineEarnListItem& item);

    inline static const QString kInterface = QStringLiteral("tamrino.member.user.orders");

protected:
    [[nodiscard]] QString interfaceName() const override { return kInterface; }
    [[nodiscard]] QVariantMap fixedParamers() const override;
    int takeRows(const QVariant& data, bool isAdd) override;
    [[nodiscard]] int rowCount() const override { return int(m_dataList.size()); }
    void configureTable(UITableView* tableView) override;
    UITableViewCell* cellForRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override;

private:
    quint64 m_listType = 0;
    QList<RVMineEarnListItem> m_dataList;
};

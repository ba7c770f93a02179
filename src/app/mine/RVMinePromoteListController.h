#pragma once

#include "RVMinePagedListController.h"
#include "RVMinePromoteListItem.h"

#include <QList>

// One tab of my promotion: the members the user brought in ("state" = the tab index: 0 全部,
// 1 已下单, 2 未下单). A tap on a member opens the member's orders.
class RVMinePromoteListController : public RVMinePagedListController {
    Q_OBJECT
public:
    explicit RVMinePromoteListController(QObject* parent = nullptr);

    void setListType(quint64 listType) { m_listType = listType; }
    [[nodiscard]] const QList<RVMinePromoteListItem>& dataList() const { return m_dataList; }

    void didSelectRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override;

    inline static const QString kInterface = QStringLiteral("tamrino.member.user.memberSpread");

protected:
    [[nodiscard]] QString interfaceName() const override { return kInterface; }
    [[nodiscard]] QVariantMap fixedParamers() const override;
    int takeRows(const QVariant& data, bool isAdd) override;
    [[nodiscard]] int rowCount() const override { return int(m_dataList.size()); }
    void configureTable(UITableView* tableView) override;
    UITableViewCell* cellForRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override;

private:
    quint64 m_listType = 0;
    QList<RVMinePromoteListItem> m_dataList;
};

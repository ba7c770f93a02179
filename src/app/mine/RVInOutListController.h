/*
 * Supplies the paged list base class with an interface name, a row parser, a row count and the
 * cells. The rows live in m_dataList, which takeRows alone changes.
 */
#pragma once

#include "RVInOutListItem.h"
#include "RVMinePagedListController.h"

#include <QList>

// "收支明细": the movements of the user's balance, page by page, in the server's order.
class RVInOutListController : public RVMinePagedListController {
    Q_OBJECT
public:
    explicit RVInOutListController(QObject* parent = nullptr);

    // Returns a reference to the live list, so its contents change with the next takeRows; copy it
    // to keep a snapshot.
    [[nodiscard]] const QList<RVInOutListItem>& dataList() const { return m_dataList; }
    void didSelectRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override;

    inline static const QString kInterface = QStringLiteral("tamrino.member.user.incomeExpend");

protected:
    void viewDidLoad() override;
    [[nodiscard]] QString interfaceName() const override { return kInterface; }
    int takeRows(const QVariant& data, bool isAdd) override;
    [[nodiscard]] int rowCount() const override { return int(m_dataList.size()); }
    void configureTable(UITableView* tableView) override;
    UITableViewCell* cellForRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override;

private:
    QList<RVInOutListItem> m_dataList;
};

/*
 * Sets up the income page with four titled tabs and creates a list controller for a tab when the
 * container asks for one.
 */
#include "RVMineEarnContainerController.h"

#include "RVMineEarnListController.h"

RVMineEarnContainerController::RVMineEarnContainerController(QObject* parent)
    : RVMineTabContainerController(QStringLiteral("我的收入"),
                                   {QStringLiteral("全部"), QStringLiteral("已到账"),
                                    QStringLiteral("未到账"), QStringLiteral("已失效")},
                                   parent) {}

PagingListContent* RVMineEarnContainerController::listContainerViewInitListForIndex(PagingListContainerView*,
                                                                                    int index) {
    auto* list = new RVMineEarnListController();
    // The tab position is the list type, so the first title gets 0 and the last gets 3. Reordering
    // the titles changes which list each one shows.
    list->setListType(quint64(index));
    return list;
}

/*
 * Gives the shared tab container its three titles and makes one list per tab, setting the tab's
 * index as the list type before the list is handed over.
 */
#include "RVMinePromoteContainerController.h"

#include "RVMinePromoteListController.h"

RVMinePromoteContainerController::RVMinePromoteContainerController(QObject* parent)
    : RVMineTabContainerController(
          QStringLiteral("我的推广"),
          {QStringLiteral("全部"), QStringLiteral("已下单"), QStringLiteral("未下单")}, parent) {}

PagingListContent*
RVMinePromoteContainerController::listContainerViewInitListForIndex(PagingListContainerView*, int index) {
    auto* list = new RVMinePromoteListController();
    list->setListType(quint64(index));
    return list;
}

#pragma once

#include "RVMineTabContainerController.h"

// "我的收入": the user's orders in four tabs by settlement state.
class RVMineEarnContainerController : public RVMineTabContainerController {
    Q_OBJECT
public:
    explicit RVMineEarnContainerController(QObject* parent = nullptr);
    PagingListContent* listContainerViewInitListForIndex(PagingListContainerView* view, int index) override;
};

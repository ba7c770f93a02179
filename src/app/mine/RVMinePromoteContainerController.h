#pragma once

#include "RVMineTabContainerController.h"

// "我的推广": the members the user brought in, in three tabs.
class RVMinePromoteContainerController : public RVMineTabContainerController {
    Q_OBJECT
public:
    explicit RVMinePromoteContainerController(QObject* parent = nullptr);
    PagingListContent* listContainerViewInitListForIndex(PagingListContainerView* view, int index) override;
};

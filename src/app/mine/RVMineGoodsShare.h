#pragma once

#include <QString>

#include <functional>

class QWidget;

// Where the income lists hand a row's goods to be shared. The goods share flow installs its
// runner at start-up; until one is installed a share tap does nothing.
class RVMineGoodsShare {
public:
    using Runner = std::function<void(const QString& skuId, QWidget* hudView)>;
    static void setRunner(Runner runner);
    static void shareGoods(const QString& skuId, QWidget* hudView);
};

/*
 * Keeps one runner for the whole process, created on first use, and forwards share requests to it;
 * a later setRunner replaces the earlier one.
 */
#include "RVMineGoodsShare.h"

#include "Log.h"

namespace {
RVMineGoodsShare::Runner& runner() {
    static RVMineGoodsShare::Runner instance;
    return instance;
}
} // namespace

void RVMineGoodsShare::setRunner(Runner value) {
    runner() = std::move(value);
}

void RVMineGoodsShare::shareGoods(const QString& skuId, QWidget* hudView) {
    if (!runner()) {
        logWarning(QStringLiteral("no goods share installed; sku %1 not shared").arg(skuId));
        return;
    }
    runner()(skuId, hudView);
}

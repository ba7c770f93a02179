#pragma once

#include "RVButton.h"
#include "RVGoodsSkuCategoryItem.h"

// One value chip of the option chooser: a capsule, bold with a red border when chosen.
class RVGoodsDetailSpecCell : public RVButton {
    Q_OBJECT
public:
    explicit RVGoodsDetailSpecCell(QWidget* parent = nullptr);
    void configCell(const RVGoodsSkuInfoItem& value);
    [[nodiscard]] bool isChosen() const { return m_chosen; }

    inline static const QString kReuseIdentifier = QStringLiteral("RVGoodsDetailSpecCell");

private:
    bool m_chosen = false;
};

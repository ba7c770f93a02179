#pragma once

#include "CycleScrollView.h"
#include "RVGoodsDetailItem.h"
#include "UITableViewCell.h"

#include <QList>

#include <functional>

class QLabel;
class RVGoodsDetailSpecCell;
class RVGoodsDetailSpecHead;
class UIImageView;

// The first row of the goods detail: the square carousel of goods pictures, the brand, the
// goods name and description, the price, the bonus and the option chooser (one titled
// group of chips per option kind, three to a row).
class RVGoodsDetailBannerCell : public UITableViewCell, private CycleScrollViewDelegate {
    Q_OBJECT
public:
    RVGoodsDetailBannerCell(UITableViewCellStyle style, const QString& reuseIdentifier,
                            QWidget* parent = nullptr);

    void configBannerCell(const RVGoodsDetailItem& item);
    [[nodiscard]] const RVGoodsDetailItem& detailItem() const { return m_detailItem; }

    // The chip width and the chooser's height for these options on this screen width.
    [[nodiscard]] static int chipWidth(int screenWidth);
    [[nodiscard]] static int chooserHeight(const QList<RVGoodsSkuCategoryItem>& specs);
    // The whole row's height for the item.
    [[nodiscard]] static double heightForItem(const RVGoodsDetailItem& item, int width);
    double fittingHeight(double width) override { return heightForItem(m_detailItem, int(width)); }

    // A chip tap: chooses the value in its option kind and reports it.
    void chooseValue(int section, int item);

    std::function<void(int index)> browserImageBlock;
    std::function<void(const RVGoodsSkuInfoItem& value)> skuChangeBlock;

    void vc_viewDidAppear() {}
    void vc_viewWillDisappear() {}
    void vc_viewDidDisappear() {}

    [[nodiscard]] CycleScrollView* detailHeader() const { return m_detailHeader; }
    [[nodiscard]] QLabel* goodsNameLabel() const { return m_goodsNameLabel; }
    [[nodiscard]] QLabel* priceLabel() const { return m_priceLabel; }
    [[nodiscard]] QLabel* earnLabel() const { return m_earnLabel; }
    [[nodiscard]] QList<RVGoodsDetailSpecCell*> chips() const;

    inline static const QString kReuseIdentifier = QStringLiteral("RVGoodsDetailBannerCell");

protected:
    void layoutContentView() override;

private:
    void cycleScrollViewDidSelectItemAtIndex(CycleScrollView* view, int index) override;
    void reloadChooser();

    RVGoodsDetailItem m_detailItem;
    CycleScrollView* m_detailHeader;
    QWidget* m_container;
    UIImageView* m_brandIconView;
    QLabel* m_brandNameLabel;
    QLabel* m_brandInfoLabel;
    QLabel* m_goodsNameLabel;
    QLabel* m_goodsInfoLabel;
    QLabel* m_priceLabel;
    QWidget* m_capsule;
    QLabel* m_earnLabel;
    QWidget* m_mCollectionView;
    QList<RVGoodsDetailSpecHead*> m_heads;
    QList<QList<RVGoodsDetailSpecCell*>> m_chips;
};

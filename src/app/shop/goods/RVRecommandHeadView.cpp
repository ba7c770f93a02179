/*
 * Shows one fixed picture on a grey strip and centres it anew on each resize.
 */
#include "RVRecommandHeadView.h"

#include "ImageAssets.h"
#include "UIColorXXKit.h"
#include "UIImageView.h"
#include "UIView.h"

RVRecommandHeadView::RVRecommandHeadView(QWidget* parent) : QWidget(parent) {
    UIView::setBackgroundColor(this, UIColorXXKit::colorWithHexString(QStringLiteral("#F0F0F0")));
    m_imageView = new UIImageView(ImageAssets::image(QStringLiteral("icon_goods_detail_head")), this);
    m_imageView->setAccessibleName(QStringLiteral("商品详情"));
}

void RVRecommandHeadView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The picture keeps its own size and sits 2 below the middle: in a strip 44 high, a picture 20
    // high starts at 22 + 2 - 10 = 14.
    const QSize size = m_imageView->sizeHint();
    m_imageView->setGeometry((width() - size.width()) / 2, height() / 2 + 2 - size.height() / 2, size.width(),
                             size.height());
}

/*
 * Shows one share button on a white bar and hands its click to clickShareBtnBlock, which is
 * checked first because the owner sets it after construction.
 */
#include "RVGoodsDetailBottomView.h"

#include "RVGradientButton.h"
#include "UIButtonWQEdgeInsets.h"
#include "UIView.h"

RVGoodsDetailBottomView::RVGoodsDetailBottomView(QWidget* parent) : QWidget(parent) {
    UIView::setBackgroundColor(this, Qt::white);
    m_shareButton = new RVGradientButton(this);
    m_shareButton->setImageNamed(QStringLiteral("icon_detail_share"));
    m_shareButton->setImageNamed(QStringLiteral("icon_detail_share"), RVButton::State::Highlighted);
    m_shareButton->setTitle(QStringLiteral("分享给好友"));
    setImagePositionWithType(m_shareButton, 0, 6);
    connect(m_shareButton, &RVButton::clicked, this, [this] {
        if (clickShareBtnBlock) {
            clickShareBtnBlock();
        }
    });
}

void RVGoodsDetailBottomView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A 375-wide bar gives a 335-wide button; its height stays 44 whatever the bar's height.
    m_shareButton->setGeometry(20, 10, width() - 40, 44);
}

/*
 * Places a bold grey title by hand at each resize, 20 in from both sides and from 29 below the top
 * down to the bottom edge.
 */
#include "RVGoodsDetailSpecHead.h"

#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"

#include <QLabel>

RVGoodsDetailSpecHead::RVGoodsDetailSpecHead(QWidget* parent) : QWidget(parent) {
    m_titleLabel = new QLabel(this);
    m_titleLabel->setFont(UIFontCustomFont::boldSystemFontOfSize(14));
    QPalette palette = m_titleLabel->palette();
    palette.setColor(QPalette::WindowText, UIColorXXKit::textLightGrayColor());
    m_titleLabel->setPalette(palette);
}

void RVGoodsDetailSpecHead::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The width stops at 0 for a head narrower than its two margins; 320 gives 280.
    m_titleLabel->setGeometry(20, 29, std::max(0, width() - 40), height() - 29);
}

/*
 * Draws an end-of-list strip by laying a centred label over a thin line. Nothing changes after
 * construction but the geometry.
 */
#include "RVRecommandFootView.h"

#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIView.h"

#include <QLabel>

RVRecommandFootView::RVRecommandFootView(QWidget* parent) : QWidget(parent) {
    const QColor background = UIColorXXKit::colorWithHexString(QStringLiteral("#F0F0F0"));
    UIView::setBackgroundColor(this, background);
    m_line = new QWidget(this);
    UIView::setBackgroundColor(m_line, UIColorXXKit::colorWithHexString(QStringLiteral("#E8E8E8")));
    m_label = new QLabel(QStringLiteral("已经到底啦"), this);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setFont(UIFontCustomFont::systemFontOfSize(12));
    // The label takes the strip's own colour so that it hides the line behind it. It is created
    // after the line and so lies on top.
    UIView::setBackgroundColor(m_label, background);
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, UIColorXXKit::textLightGrayColor());
    m_label->setPalette(palette);
}

void RVRecommandFootView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // At 375 x 40 the line runs from 42 to 333 at y 20, and the label covers 150 to 225.
    m_line->setGeometry(42, height() / 2, std::max(0, width() - 84), 1);
    m_label->setGeometry((width() - 75) / 2, (height() - 16) / 2, 75, 16);
}

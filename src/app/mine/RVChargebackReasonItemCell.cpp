/*
 * Paints a feedback type as a rounded chip with a centred label. Configuring copies title and
 * chosen state into the label, the fill colour and the accessibility state; painting then uses the
 * stored colour and never looks at the item. A flip of the item therefore shows after the next
 * configure call.
 */
#include "RVChargebackReasonItemCell.h"

#include "RVMineViews.h"
#include "UIAccessibility.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"

#include <QLabel>
#include <QPainter>

namespace {
// Half of the 36-point chip height set by the type row, which makes the ends full half circles.
constexpr double kCornerRadius = 18;
} // namespace

RVChargebackReasonItemCell::RVChargebackReasonItemCell(const QString& reuseIdentifier, QWidget* parent)
    : UICollectionViewCell(reuseIdentifier, parent) {
    commonInit();
}

void RVChargebackReasonItemCell::commonInit() {
    m_fillColor = UIColorXXKit::commonBackgroundColor();
    m_titleLabel = RVMineViews::label(contentView(), UIFontCustomFont::systemFontOfSize(14),
                                      UIColorXXKit::textBlackColor());
    m_titleLabel->setAlignment(Qt::AlignCenter);
}

void RVChargebackReasonItemCell::configReasonItemCell(const RVChargebackReasonItem& item) {
    m_titleLabel->setText(item.reasonTitle);
    m_fillColor = item.isSelected ? UIColorXXKit::mainPrimary() : UIColorXXKit::commonBackgroundColor();
    // The fill is drawn in paintEvent(), so a new colour needs a repaint request.
    update();
    // Changes just the text colour and leaves the label's other palette entries as they were.
    QPalette colours = m_titleLabel->palette();
    colours.setColor(QPalette::WindowText,
                     item.isSelected ? QColor(Qt::white) : UIColorXXKit::textBlackColor());
    m_titleLabel->setPalette(colours);
    // Chosen or not is said as well as drawn.
    UIAccessibility::setSelected(this, item.isSelected);
}

void RVChargebackReasonItemCell::resizeEvent(QResizeEvent* event) {
    UICollectionViewCell::resizeEvent(event);
    m_titleLabel->setGeometry(contentView()->rect());
}

// Draws the background alone; the label is a child widget and is painted on top afterwards.
void RVChargebackReasonItemCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_fillColor);
    painter.drawRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
}

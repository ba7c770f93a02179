/*
 * Draws a thin rounded border around a centred label and reports a size that follows the label's
 * text. Colours and fonts are set once; configView changes only the text.
 */
#include "RVJobTagView.h"

#include "ConstraintMaker.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"

#include <QLabel>
#include <QPainter>

namespace {

constexpr double kBorderWidth = 0.5;
constexpr double kCornerRadius = 2;
constexpr int kTextInset = 3;
constexpr int kTagHeight = 16;

} // namespace

RVJobTagView::RVJobTagView(QWidget* parent) : QWidget(parent), m_titleLabel(new QLabel(this)) {
    m_titleLabel->setFont(UIFontCustomFont::systemFontOfSize(12));
    QPalette palette = m_titleLabel->palette();
    palette.setColor(QPalette::WindowText, UIColorXXKit::textDarkGrayColor());
    m_titleLabel->setPalette(palette);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    makeConstraints(m_titleLabel, [](ConstraintMaker& make) {
        make.top().bottom().equalToSuperview();
        make.left().equalToSuperview().offset(kTextInset);
        make.right().equalToSuperview().offset(-kTextInset);
    });
}

void RVJobTagView::configView(const QString& title) {
    m_titleLabel->setText(title);
    // The size hint depends on the text, so the layout has to be told to ask for it again.
    updateGeometry();
}

QSize RVJobTagView::sizeHint() const {
    // A text 24 wide gives a tag 24 + 2 * 3 = 30 wide; the height is fixed whatever the font
    // needs.
    return {m_titleLabel->sizeHint().width() + 2 * kTextInset, kTagHeight};
}

void RVJobTagView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(UIColorXXKit::tableViewSeparatorColor(), kBorderWidth));
    // A pen is centred on its path, so moving the path in by 0.25 keeps the whole stroke inside
    // the widget.
    const double half = kBorderWidth / 2;
    painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), kCornerRadius, kCornerRadius);
}

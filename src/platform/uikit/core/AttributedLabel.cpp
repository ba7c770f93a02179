#include "AttributedLabel.h"

#include "UIAccessibility.h"

#include <QEvent>
#include <QPainter>

AttributedLabel::AttributedLabel(QWidget* parent) : QWidget(parent) {
    installPaintedAccessibleFactory();
}

AttributedString::Base AttributedLabel::base() const {
    return {font(), m_textColor, m_alignment, m_lines};
}

void AttributedLabel::setAttributedText(const AttributedString& text) {
    m_text = text;
    textChanged();
}

void AttributedLabel::setText(const QString& text) {
    setAttributedText(AttributedStringBuilder().append(text).build());
}

void AttributedLabel::setTextColor(const QColor& color) {
    m_textColor = color;
    update();
}

void AttributedLabel::setAlignment(Qt::Alignment alignment) {
    m_alignment = alignment;
    m_measured.clear();
    update();
}

void AttributedLabel::setNumberOfLines(int lines) {
    m_lines = std::max(0, lines);
    textChanged();
}

void AttributedLabel::textChanged() {
    m_measured.clear();
    updateGeometry();
    update();
    UIAccessibility::postNameChanged(this);
}

QSizeF AttributedLabel::measured(double width) const {
    if (auto it = m_measured.constFind(width); it != m_measured.constEnd()) {
        return *it;
    }
    // A label resized through many widths keeps only the latest few.
    constexpr qsizetype kMostWidths = 8;
    if (m_measured.size() == kMostWidths) {
        m_measured.clear();
    }
    return *m_measured.insert(width, m_text.boundingSize(width, base()));
}

QSize AttributedLabel::sizeHint() const {
    return measured(0).toSize();
}

int AttributedLabel::heightForWidth(int width) const {
    return int(measured(width).height());
}

void AttributedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QSizeF size = measured(width());
    // Vertically centred, as a label draws its text, also when the text is taller than the
    // label: a line box's leading then overflows on both sides. Drawn from the top instead, a
    // tall line lost its lowest pixels, the bottom strokes of small Chinese glyphs, which left
    // their middle strokes looking like a strike-through.
    const double top = (height() - size.height()) / 2.0;
    m_text.draw(&painter, QRectF(0, top, width(), height() - top), base());
}

void AttributedLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        textChanged();
    }
    QWidget::changeEvent(event);
}

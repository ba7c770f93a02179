#include "PlaceholderTextView.h"

#include "UIColorXXKit.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTextDocument>

namespace {
// How far a press may move and still count as a tap.
constexpr double kTapSlop = 10.0;
} // namespace

PlaceholderTextView::PlaceholderTextView(QWidget* parent) : QPlainTextEdit(parent) {
    m_placeholderColor = UIColorXXKit::textPlaceholderColor();
    applyTextColor(m_textColor);
}

void PlaceholderTextView::setPlaceholder(const QString& placeholder) {
    m_placeholder = placeholder;
    nameAfterPlaceholder();
    m_placeholderColor = UIColorXXKit::textPlaceholderColor();
    endEditing();
}

void PlaceholderTextView::setChangePlaceholder(const QString& text) {
    setChangePlaceholder(text, QColor(0xAA, 0xAA, 0xAA)); // the system's light grey
}

void PlaceholderTextView::setChangePlaceholder(const QString& text, const QColor& color) {
    m_placeholder = text;
    nameAfterPlaceholder();
    m_placeholderColor = color;
    document()->clear();
    m_showingPlaceholder = true;
    viewport()->update();
}

void PlaceholderTextView::nameAfterPlaceholder() {
    // The screen reader calls the view by its placeholder, as it does a field, unless the screen
    // gave it a name of its own.
    if (accessibleName().isEmpty() || accessibleName() == m_placeholderName) {
        setAccessibleName(m_placeholder);
        m_placeholderName = m_placeholder;
    }
}

void PlaceholderTextView::setTopEdge(double edge) {
    m_topEdge = edge;
    setViewportMargins(0, int(edge), 0, int(edge));
}

void PlaceholderTextView::setText(const QString& text) {
    setPlainText(text);
    if (!text.isEmpty()) {
        m_showingPlaceholder = false;
        viewport()->update();
    }
}

QColor PlaceholderTextView::displayedTextColor() const {
    return m_showingPlaceholder ? m_placeholderColor : palette().color(QPalette::Text);
}

void PlaceholderTextView::beginEditing() {
    m_showingPlaceholder = false;
    applyTextColor(m_textColor);
    viewport()->update();
}

void PlaceholderTextView::endEditing() {
    m_showingPlaceholder = document()->isEmpty() && !m_placeholder.isEmpty();
    viewport()->update();
}

void PlaceholderTextView::applyTextColor(const QColor& color) {
    QPalette p = palette();
    p.setColor(QPalette::Text, color);
    setPalette(p);
}

void PlaceholderTextView::focusInEvent(QFocusEvent* event) {
    QPlainTextEdit::focusInEvent(event);
    beginEditing();
}

void PlaceholderTextView::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    endEditing();
}

void PlaceholderTextView::paintEvent(QPaintEvent* event) {
    QPlainTextEdit::paintEvent(event);
    if (!m_showingPlaceholder || !document()->isEmpty()) {
        return;
    }
    QPainter painter(viewport());
    painter.setFont(font());
    painter.setPen(m_placeholderColor);
    const double margin = document()->documentMargin();
    const QRectF area = QRectF(viewport()->rect()).adjusted(margin, margin, -margin, -margin);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_placeholder);
}

void PlaceholderTextView::mousePressEvent(QMouseEvent* event) {
    m_pressPoint = event->position();
    QPlainTextEdit::mousePressEvent(event);
}

void PlaceholderTextView::mouseReleaseEvent(QMouseEvent* event) {
    QPlainTextEdit::mouseReleaseEvent(event);
    if (m_tapPoint && event->button() == Qt::LeftButton &&
        (event->position() - m_pressPoint).manhattanLength() <= kTapSlop) {
        m_tapPoint(event->position());
    }
}

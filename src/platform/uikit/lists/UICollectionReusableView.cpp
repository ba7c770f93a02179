/*
 * Carries the identifier a view is reused under and paints a single background colour behind its
 * content.
 */
#include "UICollectionReusableView.h"

#include <QPainter>

UICollectionReusableView::UICollectionReusableView(const QString& reuseIdentifier, QWidget* parent)
    : QWidget(parent), m_reuseIdentifier(reuseIdentifier) {}

void UICollectionReusableView::setBackgroundColor(const QColor& color) {
    m_backgroundColor = color;
    update();
}

void UICollectionReusableView::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    // The default colour is transparent, so nothing is painted until one is set.
    if (m_backgroundColor.alpha() > 0) {
        QPainter(this).fillRect(rect(), m_backgroundColor);
    }
}

#include "WQUploadProgressView.h"

#include <QPainter>

#include <algorithm>

WQUploadProgressView::WQUploadProgressView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void WQUploadProgressView::setProgress(float progress, bool animated) {
    (void)animated;
    m_progress = progress;
    update();
}

void WQUploadProgressView::setProgressTintColor(const QColor& color) {
    m_progressTintColor = color;
    update();
}

void WQUploadProgressView::setTrackTintColor(const QColor& color) {
    m_trackTintColor = color;
    update();
}

void WQUploadProgressView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), m_trackTintColor);
    const double filled = std::clamp(double(m_progress), 0.0, 1.0) * width();
    painter.fillRect(QRectF(0, 0, filled, height()), m_progressTintColor);
}

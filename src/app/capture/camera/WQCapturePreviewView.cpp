/*
 * Keeps the latest camera frame, already turned and mirrored, and paints it over black. Frames
 * arrive through a handler set on the session, which must not be null at construction; the
 * destructor takes the handler off again.
 */
#include "WQCapturePreviewView.h"

#include "CaptureSession.h"

#include <QPainter>
#include <QPointer>
#include <QTransform>

WQCapturePreviewView::WQCapturePreviewView(CaptureSession* session, QWidget* parent)
    : QWidget(parent), m_session(session) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    QPointer<WQCapturePreviewView> self(this);
    m_session->setPreviewHandler([self](const QImage& frame, CaptureDevicePosition position) {
        // A hidden view skips the work and keeps its last frame.
        if (!self || !self->isVisible()) {
            return;
        }
        const QImage upright = frame.transformed(QTransform().rotate(90));
        self->m_frame = position == CaptureDevicePosition::Front ? upright.mirrored(true, false) : upright;
        self->update();
    });
}

WQCapturePreviewView::~WQCapturePreviewView() {
    if (m_session) {
        m_session->setPreviewHandler({});
    }
}

// Swaps the axes: in a view of 400 by 800 the point (100, 200) becomes (0.25, 0.75). An empty view
// answers with the centre.
QPointF WQCapturePreviewView::captureDevicePointOfInterestForPoint(const QPointF& point) const {
    if (width() <= 0 || height() <= 0) {
        return {0.5, 0.5};
    }
    // The sensor lies landscape with its top to the screen's right.
    return {std::clamp(point.y() / height(), 0.0, 1.0), std::clamp(1.0 - point.x() / width(), 0.0, 1.0)};
}

void WQCapturePreviewView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (m_frame.isNull()) {
        return;
    }
    // A frame of 1080 by 1920 in a view of 400 by 800 grows to 450 by 800 and starts at x -25,
    // losing 25 on each side.
    const QSizeF filled = QSizeF(m_frame.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF((width() - filled.width()) / 2, (height() - filled.height()) / 2, filled.width(),
                             filled.height()),
                      m_frame);
}

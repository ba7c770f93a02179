/*
 * Holds a painting canvas and keeps it centred at the size its picture needs. Until a picture is
 * set, the canvas simply fills the widget and follows its size.
 */
#include "WQPaintScrollView.h"

#include "DeviceProfile.h"
#include "WQPaintView.h"

WQPaintScrollView::WQPaintScrollView(QWidget* parent)
    : QWidget(parent), m_paintingView(new WQPaintView(this)) {
    m_paintingView->setGeometry(rect());
}

QSizeF WQPaintScrollView::fittedSize(QSizeF picture) {
    const DeviceProfile& device = DeviceProfile::current();
    const QSizeF box(device.screenWidth, device.screenHeight - kMenuHeight);
    if (picture.width() <= box.width() && picture.height() <= box.height()) {
        return picture;
    }
    return picture.scaled(box, Qt::KeepAspectRatio);
}

void WQPaintScrollView::setContentImage(const QImage& image) {
    m_contentImage = image;
    m_contentSize = fittedSize(image.deviceIndependentSize());
    // The canvas must have its new size before it gets the picture, because it works out the
    // picture's frame from its own size at that moment.
    m_paintingView->resize(m_contentSize.toSize());
    centrePaintingView();
    m_paintingView->setBackgroundImage(image);
}

void WQPaintScrollView::resizeEvent(QResizeEvent*) {
    if (m_contentImage.isNull()) {
        m_paintingView->setGeometry(rect());
    } else {
        // With a picture the canvas keeps its size and only moves.
        centrePaintingView();
    }
}

void WQPaintScrollView::centrePaintingView() {
    const QSize size = m_paintingView->size();
    m_paintingView->move((width() - size.width()) / 2, (height() - size.height()) / 2);
}

#include "ImageSequenceView.h"

#include "Clock.h"
#include "ImageAssets.h"

#include <QPainter>

#include <utility>

ImageSequenceView::ImageSequenceView(QWidget* parent) : QWidget(parent) {}

ImageSequenceView::~ImageSequenceView() {
    stopAnimating();
}

void ImageSequenceView::setImage(const QImage& image) {
    m_image = image;
    updateGeometry();
    update();
}

void ImageSequenceView::setAnimationImagesNamed(const QString& format, int first, int last) {
    QStringList names;
    for (int i = first; i <= last; ++i) {
        names << QString(format).replace(QLatin1String("%d"), QString::number(i));
    }
    setAnimationImages({});
    m_waitingNames = names;
    // The first picture there is: what a still sequence shows and sizes itself by.
    while (m_frames.isEmpty() && !m_waitingNames.isEmpty()) {
        const QImage frame = ImageAssets::image(m_waitingNames.takeFirst());
        if (!frame.isNull()) {
            m_frames.append(frame);
        }
    }
}

void ImageSequenceView::setAnimationImages(const QList<QImage>& frames) {
    m_frames = frames;
    m_waitingNames.clear();
    m_frameIndex = 0;
    update();
}

const QList<QImage>& ImageSequenceView::animationImages() const {
    drawWaitingFrames();
    return m_frames;
}

void ImageSequenceView::drawWaitingFrames() const {
    for (const QString& name : std::exchange(m_waitingNames, {})) {
        const QImage frame = ImageAssets::image(name);
        if (!frame.isNull()) {
            m_frames.append(frame);
        }
    }
}

void ImageSequenceView::startAnimating() {
    if (m_animating || m_frames.isEmpty()) {
        return;
    }
    m_animating = true;
    m_frameIndex = 0;
    scheduleNextFrame();
    update();
}

void ImageSequenceView::stopAnimating() {
    if (m_task != 0) {
        Clock::cancel(m_task);
        m_task = 0;
    }
    if (m_animating) {
        m_animating = false;
        update();
    }
}

void ImageSequenceView::scheduleNextFrame() {
    // Until they are drawn, every waiting name counts as a frame.
    const auto frames = double(m_frames.size() + m_waitingNames.size());
    const double perFrame = m_duration > 0 ? m_duration / frames : 1.0 / 30.0;
    m_task = Clock::schedule(
        perFrame,
        [this] {
            m_task = 0;
            if (!m_animating || m_frames.isEmpty()) {
                return;
            }
            drawWaitingFrames();
            m_frameIndex = (m_frameIndex + 1) % int(m_frames.size());
            update();
            scheduleNextFrame();
        },
        this);
}

QImage ImageSequenceView::currentImage() const {
    if (m_animating && m_frameIndex < m_frames.size()) {
        return m_frames.at(m_frameIndex);
    }
    return m_image;
}

QSize ImageSequenceView::sizeHint() const {
    const QImage shown = m_image.isNull() && !m_frames.isEmpty() ? m_frames.first() : m_image;
    return shown.isNull() ? QSize(0, 0) : shown.deviceIndependentSize().toSize();
}

void ImageSequenceView::paintEvent(QPaintEvent*) {
    const QImage shown = currentImage();
    if (shown.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(rect()), shown);
}

#include "VideoSinkFrames.h"

#include <QImage>
#include <QVideoSink>

VideoSinkFrames::VideoSinkFrames(QVideoSink* sink, std::function<void(const QImage&)> handler)
    : QObject(sink), m_handler(std::move(handler)) {
    QObject::connect(sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        if (!frame.isValid()) {
            return;
        }
        const bool queued = m_waiting.isValid();
        m_waiting = frame;
        if (!queued) {
            QMetaObject::invokeMethod(this, &VideoSinkFrames::deliver, Qt::QueuedConnection);
        }
    });
}

void VideoSinkFrames::deliver() {
    const QVideoFrame frame = std::exchange(m_waiting, QVideoFrame());
    const QImage image = frame.toImage();
    if (!image.isNull()) {
        m_handler(image);
    }
}

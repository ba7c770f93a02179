/*
 * Filters the camera's frames down to one read at a time and passes the codes found to the
 * delegate. A frame goes through processFrame, which copies the settings under the lock, then
 * readCodes on a pool thread, then deliver, which queues the result. Types can only be set while a
 * camera is connected, so the connection comes first, then the types.
 */
#include "CaptureMetadataOutput.h"

#include "BarcodeDecoder.h"
#include "Dispatch.h"
#include "ProgramModule.h"

#include <utility>

void CaptureMetadataOutput::setMetadataObjectsDelegate(Delegate delegate, dispatch::SerialQueue* queue) {
    std::lock_guard lock(m_mutex);
    m_delegate = std::move(delegate);
    m_queue = queue;
}

QStringList CaptureMetadataOutput::availableMetadataObjectTypes() const {
    std::lock_guard lock(m_mutex);
    return m_connected ? supportedTypes() : QStringList{};
}

void CaptureMetadataOutput::setMetadataObjectTypes(const QStringList& types) {
    // Asked for before the lock is taken: availableMetadataObjectTypes locks the same mutex, which
    // can't be locked twice by one thread.
    const QStringList offered = availableMetadataObjectTypes();
    QStringList kept;
    for (const QString& type : types) {
        if (offered.contains(type) && !kept.contains(type)) {
            kept << type;
        }
    }
    std::lock_guard lock(m_mutex);
    m_types = kept;
}

QStringList CaptureMetadataOutput::metadataObjectTypes() const {
    std::lock_guard lock(m_mutex);
    return m_types;
}

void CaptureMetadataOutput::setRectOfInterest(const QRectF& rect) {
    std::lock_guard lock(m_mutex);
    m_rectOfInterest = rect;
}

QRectF CaptureMetadataOutput::rectOfInterest() const {
    std::lock_guard lock(m_mutex);
    return m_rectOfInterest;
}

void CaptureMetadataOutput::setConnectedToCamera(bool connected) {
    std::lock_guard lock(m_mutex);
    m_connected = connected;
    if (!connected) {
        // With no types left processFrame returns early, and after a reconnection the types have
        // to be set again.
        m_types.clear();
    }
}

void CaptureMetadataOutput::processFrame(const QImage& frame) {
    QStringList types;
    QRectF rect;
    {
        std::lock_guard lock(m_mutex);
        if (!m_delegate || !m_queue || m_types.isEmpty()) {
            return;
        }
        types = m_types;
        rect = m_rectOfInterest;
    }
    // The exchange returns the old value, so of two callers only one goes on; the other's frame is
    // dropped, not queued.
    if (m_reading.exchange(true)) {
        return;
    }
    // A read under way doesn't keep the output alive. It works on copies, and its result is
    // dropped if the output has gone.
    std::weak_ptr<CaptureMetadataOutput> weak = weak_from_this();
    dispatch::globalAsync([weak, frame, rect, types] {
        const QList<CaptureMetadataObject> objects = readCodes(frame, rect, types);
        if (const auto self = weak.lock()) {
            if (!objects.isEmpty()) {
                self->deliver(objects);
            }
            // Cleared only after the result is queued, so results are queued in the order of their
            // frames.
            self->m_reading = false;
        }
    });
}

void CaptureMetadataOutput::deliver(const QList<CaptureMetadataObject>& objects) {
    // Queued under the lock, so once the delegate is cleared nothing more reaches it.
    std::lock_guard lock(m_mutex);
    if (m_delegate && m_queue) {
        m_queue->async([delegate = m_delegate, objects] { delegate(objects); });
    }
}

QList<CaptureMetadataObject> CaptureMetadataOutput::readCodes(const QImage& frame, const QRectF& rect,
                                                              const QStringList& types) {
    if (frame.isNull() || types.isEmpty()) {
        return {};
    }
    // A rect of 0.25, 0.25, 0.5, 0.5 on a 1280x720 frame gives 640x360 pixels at 320, 180.
    // Fractions round outwards, so the intersection keeps the area inside the frame.
    const QRect area = QRectF(rect.x() * frame.width(), rect.y() * frame.height(),
                              rect.width() * frame.width(), rect.height() * frame.height())
                           .toAlignedRect()
                           .intersected(frame.rect());
    if (area.isEmpty()) {
        return {};
    }
    // Without the code module nothing is found (the loader logs why, once).
    BarcodeDecoder* decoder = program_module::open<BarcodeDecoder>(QStringLiteral("lanxu_zxing"));
    if (!decoder) {
        return {};
    }
    return decoder->readCodes(frame.copy(area).convertToFormat(QImage::Format_Grayscale8), types);
}

QStringList CaptureMetadataOutput::supportedTypes() {
    namespace T = CaptureMetadataObjectType;
    // What the code module reads (BarcodeDecoder): each of its formats has a type here.
    static const QStringList types{
        T::kQRCode,  T::kUPCE,   T::kCode39, T::kCode39Mod43,     T::kEAN13, T::kEAN8,      T::kCode93,
        T::kCode128, T::kPDF417, T::kAztec,  T::kInterleaved2of5, T::kITF14, T::kDataMatrix};
    return types;
}

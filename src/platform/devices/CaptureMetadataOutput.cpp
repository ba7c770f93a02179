#include "CaptureMetadataOutput.h"

#include "Dispatch.h"

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <utility>

namespace {

namespace T = CaptureMetadataObjectType;

struct TypeFormat {
    const QString* type;
    ZXing::BarcodeFormat format;
};

// Code 39 Mod 43 is read as Code 39, ITF-14 and Interleaved 2 of 5 are both ITF, and a UPC-A is
// reported as the EAN-13 it also is, as the phone's camera does.
const std::vector<TypeFormat>& typeFormats() {
    static const std::vector<TypeFormat> table{
        {&T::kQRCode, ZXing::BarcodeFormat::QRCode},   {&T::kUPCE, ZXing::BarcodeFormat::UPCE},
        {&T::kCode39, ZXing::BarcodeFormat::Code39},   {&T::kCode39Mod43, ZXing::BarcodeFormat::Code39},
        {&T::kEAN13, ZXing::BarcodeFormat::EAN13},     {&T::kEAN13, ZXing::BarcodeFormat::UPCA},
        {&T::kEAN8, ZXing::BarcodeFormat::EAN8},       {&T::kCode93, ZXing::BarcodeFormat::Code93},
        {&T::kCode128, ZXing::BarcodeFormat::Code128}, {&T::kPDF417, ZXing::BarcodeFormat::PDF417},
        {&T::kAztec, ZXing::BarcodeFormat::Aztec},     {&T::kInterleaved2of5, ZXing::BarcodeFormat::ITF},
        {&T::kITF14, ZXing::BarcodeFormat::ITF},       {&T::kDataMatrix, ZXing::BarcodeFormat::DataMatrix},
    };
    return table;
}

// The type a read code is reported as: the first chosen type of its format.
QString typeOf(ZXing::BarcodeFormat format, const QString& text, const QStringList& types) {
    for (const auto& row : typeFormats()) {
        if (row.format != format || !types.contains(*row.type)) {
            continue;
        }
        if (*row.type == T::kITF14 && text.size() != 14 && types.contains(T::kInterleaved2of5)) {
            continue;
        }
        return *row.type;
    }
    return {};
}

} // namespace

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
    if (m_reading.exchange(true)) {
        return;
    }
    std::weak_ptr<CaptureMetadataOutput> weak = weak_from_this();
    dispatch::globalAsync([weak, frame, rect, types] {
        const QList<CaptureMetadataObject> objects = readCodes(frame, rect, types);
        if (const auto self = weak.lock()) {
            if (!objects.isEmpty()) {
                self->deliver(objects);
            }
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
    ZXing::BarcodeFormats formats;
    for (const auto& row : typeFormats()) {
        if (types.contains(*row.type)) {
            formats |= row.format;
        }
    }
    if (frame.isNull() || formats.empty()) {
        return {};
    }
    const QRect area = QRectF(rect.x() * frame.width(), rect.y() * frame.height(),
                              rect.width() * frame.width(), rect.height() * frame.height())
                           .toAlignedRect()
                           .intersected(frame.rect());
    if (area.isEmpty()) {
        return {};
    }
    const QImage gray = frame.copy(area).convertToFormat(QImage::Format_Grayscale8);
    ZXing::DecodeHints hints;
    hints.setFormats(formats);
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                                int(gray.bytesPerLine()));
    QList<CaptureMetadataObject> objects;
    for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
        if (!result.isValid()) {
            continue;
        }
        const QString text = QString::fromStdString(result.text());
        const QString type = typeOf(result.format(), text, types);
        if (!type.isEmpty()) {
            objects.append({type, true, text});
        }
    }
    return objects;
}

QStringList CaptureMetadataOutput::supportedTypes() {
    QStringList types;
    for (const auto& row : typeFormats()) {
        if (!types.contains(*row.type)) {
            types << *row.type;
        }
    }
    return types;
}

#pragma once

#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace dispatch {
class SerialQueue;
}

// Code types, as the capture framework names them.
namespace CaptureMetadataObjectType {
inline const QString kQRCode = QStringLiteral("org.iso.QRCode");
inline const QString kUPCE = QStringLiteral("org.gs1.UPC-E");
inline const QString kCode39 = QStringLiteral("org.iso.Code39");
inline const QString kCode39Mod43 = QStringLiteral("org.iso.Code39Mod43");
inline const QString kEAN13 = QStringLiteral("org.gs1.EAN-13");
inline const QString kEAN8 = QStringLiteral("org.gs1.EAN-8");
inline const QString kCode93 = QStringLiteral("com.intermec.Code93");
inline const QString kCode128 = QStringLiteral("org.iso.Code128");
inline const QString kPDF417 = QStringLiteral("org.iso.PDF417");
inline const QString kAztec = QStringLiteral("org.iso.Aztec");
inline const QString kInterleaved2of5 = QStringLiteral("org.ansi.Interleaved2of5");
inline const QString kITF14 = QStringLiteral("org.gs1.ITF14");
inline const QString kDataMatrix = QStringLiteral("org.iso.DataMatrix");
inline const QString kFace = QStringLiteral("face");
} // namespace CaptureMetadataObjectType

// One thing the output found in a frame: a machine-readable code with its text (which may be
// missing), or another kind of object (a face) without one.
struct CaptureMetadataObject {
    QString type;
    bool isMachineReadableCode = true;
    std::optional<QString> stringValue;
};

// The code output of the synthetic capture session: each frame the session hands it while
// running is read for codes (zxing-cpp) inside the rect of interest, on a pool thread, one frame
// at a time (frames that come while one is read are skipped). What it finds goes to the delegate
// on the delegate's queue. The rect of interest is normalised to the landscape frame: x along its
// width, y along its height. zxing-cpp is reached through the code module, opened by the first
// read; without it no code is found.
class CaptureMetadataOutput : public std::enable_shared_from_this<CaptureMetadataOutput> {
public:
    using Delegate = std::function<void(const QList<CaptureMetadataObject>& objects)>;

    // The queue is not owned; clear the delegate (a null one) before the queue goes.
    void setMetadataObjectsDelegate(Delegate delegate, dispatch::SerialQueue* queue);

    // Every type this machine reads once the output belongs to a session with a camera; none before.
    [[nodiscard]] QStringList availableMetadataObjectTypes() const;
    // Types the output does not offer are left out.
    void setMetadataObjectTypes(const QStringList& types);
    [[nodiscard]] QStringList metadataObjectTypes() const;
    void setRectOfInterest(const QRectF& rect);
    [[nodiscard]] QRectF rectOfInterest() const;

    // The session's side: whether a camera feeds the output, and each frame while it runs.
    void setConnectedToCamera(bool connected);
    void processFrame(const QImage& frame);

    // The codes of the given types in the part of the frame that the normalised rect covers.
    [[nodiscard]] static QList<CaptureMetadataObject> readCodes(const QImage& frame, const QRectF& rect,
                                                                const QStringList& types);
    [[nodiscard]] static QStringList supportedTypes();

private:
    void deliver(const QList<CaptureMetadataObject>& objects);

    mutable std::mutex m_mutex; // guards everything below but the busy flag
    Delegate m_delegate;
    dispatch::SerialQueue* m_queue = nullptr;
    QStringList m_types;
    QRectF m_rectOfInterest{0, 0, 1, 1};
    bool m_connected = false;
    std::atomic<bool> m_reading{false};
};

#pragma once

#include "CaptureDevice.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

class CaptureSession;

// The live camera picture: the session's frames turned upright for a portrait screen, mirrored
// for the front camera, filling the view (aspect fill). Dark while no frame comes.
class WQCapturePreviewView : public QWidget {
    Q_OBJECT
public:
    explicit WQCapturePreviewView(CaptureSession* session, QWidget* parent = nullptr);
    ~WQCapturePreviewView() override;

    // A point of the view in the camera's point-of-interest space (landscape, 0..1).
    [[nodiscard]] QPointF captureDevicePointOfInterestForPoint(const QPointF& point) const;
    [[nodiscard]] const QImage& currentFrame() const { return m_frame; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<CaptureSession> m_session;
    QImage m_frame;
};

#pragma once

#include "CaptureSampleBuffer.h"

#include <QList>
#include <QPointF>

#include <memory>
#include <mutex>

enum class CaptureDevicePosition { Unspecified = 0, Back = 1, Front = 2 };
enum class CaptureFocusMode { Locked, AutoFocus, ContinuousAutoFocus };
enum class CaptureTorchMode { Off = 0, On = 1, Auto = 2 };

// A camera or microphone of the synthetic capture hardware (see SyntheticCamera). Its settings
// are read by the session's frame source from another thread, hence the lock.
class CaptureDevice {
public:
    CaptureDevice(CaptureMediaType type, CaptureDevicePosition position);

    // The devices present now: back and front cameras unless the machine has no camera, one
    // microphone unless it has none.
    [[nodiscard]] static QList<std::shared_ptr<CaptureDevice>> devices(CaptureMediaType type);
    [[nodiscard]] static std::shared_ptr<CaptureDevice> defaultDevice(CaptureMediaType type);
    // The device as an input, or null with the reason (no device, or access not granted).
    [[nodiscard]] static std::shared_ptr<CaptureDevice>
    inputWithDevice(const std::shared_ptr<CaptureDevice>& device, QString* error = nullptr);

    [[nodiscard]] CaptureMediaType mediaType() const { return m_type; }
    [[nodiscard]] CaptureDevicePosition position() const { return m_position; }

    bool lockForConfiguration();
    void unlockForConfiguration();

    [[nodiscard]] double videoZoomFactor() const;
    [[nodiscard]] double videoMaxZoomFactor() const { return kMaxZoomFactor; }
    // The synthetic lens reaches the factor at once; the rate is kept for callers that ask.
    void rampToVideoZoomFactor(double factor, double rate);

    [[nodiscard]] bool isFocusPointOfInterestSupported() const { return m_type == CaptureMediaType::Video; }
    [[nodiscard]] bool isFocusModeSupported(CaptureFocusMode mode) const;
    [[nodiscard]] QPointF focusPointOfInterest() const;
    void setFocusPointOfInterest(const QPointF& point);
    [[nodiscard]] CaptureFocusMode focusMode() const;
    void setFocusMode(CaptureFocusMode mode);

    // The back camera has a torch with every mode; the front camera and the microphone none.
    [[nodiscard]] bool hasTorch() const;
    [[nodiscard]] bool isTorchModeSupported(CaptureTorchMode mode) const;
    [[nodiscard]] CaptureTorchMode torchMode() const;
    // Needs the lock for configuration; an unsupported mode is ignored.
    void setTorchMode(CaptureTorchMode mode);

    static constexpr double kMaxZoomFactor = 16.0;

private:
    CaptureMediaType m_type;
    CaptureDevicePosition m_position;
    mutable std::mutex m_mutex; // guards the settings below
    double m_zoom = 1.0;
    QPointF m_focusPoint{0.5, 0.5};
    CaptureFocusMode m_focusMode = CaptureFocusMode::Locked;
    CaptureTorchMode m_torchMode = CaptureTorchMode::Off;
    bool m_locked = false;
};
using CaptureDevicePtr = std::shared_ptr<CaptureDevice>;

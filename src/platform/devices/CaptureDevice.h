#pragma once

#include "CaptureSampleBuffer.h"

#include <QByteArray>
#include <QList>
#include <QPointF>

#include <atomic>
#include <memory>
#include <mutex>

enum class CaptureDevicePosition { Unspecified = 0, Back = 1, Front = 2 };
enum class CaptureFocusMode { Locked, AutoFocus, ContinuousAutoFocus };
enum class CaptureTorchMode { Off = 0, On = 1, Auto = 2 };

// A camera or microphone: one of the machine's own (a live device, read through the multimedia
// module; none without it) or one of the synthetic capture hardware (see SyntheticCamera). Its
// settings are read by the session's frame source from another thread, hence the lock.
class CaptureDevice {
public:
    // systemId: the multimedia module's id of a live camera, or "default" for the live microphone;
    // empty for a synthetic device.
    CaptureDevice(CaptureMediaType type, CaptureDevicePosition position, QByteArray systemId = {});

    // The devices present now. With the real devices: the machine's video inputs, the default
    // one as the back camera and the next as the front one unless they say which way they face,
    // and the default audio input. With the stand-ins: back and front cameras unless the
    // synthetic hardware has no camera, one microphone unless it has none. The cameras wait for
    // a look at them under way, or look first (seconds the first time on a desktop): the main
    // thread asks CaptureDeviceDiscovery instead. Any thread.
    [[nodiscard]] static QList<std::shared_ptr<CaptureDevice>> devices(CaptureMediaType type);
    [[nodiscard]] static std::shared_ptr<CaptureDevice> defaultDevice(CaptureMediaType type);
    // The device as an input, or null with the reason (no device, or access not granted).
    [[nodiscard]] static std::shared_ptr<CaptureDevice>
    inputWithDevice(const std::shared_ptr<CaptureDevice>& device, QString* error = nullptr);

    [[nodiscard]] CaptureMediaType mediaType() const { return m_type; }
    [[nodiscard]] CaptureDevicePosition position() const { return m_position; }
    [[nodiscard]] bool isLive() const { return !m_systemId.isEmpty(); }
    [[nodiscard]] const QByteArray& systemId() const { return m_systemId; }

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

    // The synthetic back camera has a torch with every mode; the front camera and the microphone
    // none. A live camera has one when the camera said so once it was opened.
    [[nodiscard]] bool hasTorch() const;
    // What an opened live camera said about its torch.
    void setTorchAvailable(bool available) { m_torchAvailable = available; }
    [[nodiscard]] bool isTorchModeSupported(CaptureTorchMode mode) const;
    [[nodiscard]] CaptureTorchMode torchMode() const;
    // Needs the lock for configuration; an unsupported mode is ignored.
    void setTorchMode(CaptureTorchMode mode);

    static constexpr double kMaxZoomFactor = 16.0;

private:
    [[nodiscard]] static QList<std::shared_ptr<CaptureDevice>> liveDevices(CaptureMediaType type);

    CaptureMediaType m_type;
    CaptureDevicePosition m_position;
    QByteArray m_systemId;
    std::atomic<bool> m_torchAvailable{false};
    mutable std::mutex m_mutex; // guards the settings below
    double m_zoom = 1.0;
    QPointF m_focusPoint{0.5, 0.5};
    CaptureFocusMode m_focusMode = CaptureFocusMode::Locked;
    CaptureTorchMode m_torchMode = CaptureTorchMode::Off;
    bool m_locked = false;
};
using CaptureDevicePtr = std::shared_ptr<CaptureDevice>;

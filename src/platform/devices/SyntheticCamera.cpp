/*
 * Draws camera frames and computes microphone samples from process-wide settings, so all callers
 * see one shared device state. The on/off switches are atomics; the frame size, the picture and
 * the brightness share one mutex, and the look gate has its own mutex and condition variable.
 * frame() copies the size and the picture out through the getters before it paints, so no lock is
 * held while drawing. Frames and tone follow from their arguments and these settings alone: no
 * position is kept between calls.
 */
#include "SyntheticCamera.h"

#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>

namespace {

std::atomic<bool> g_hasCamera{true};
std::atomic<bool> g_hasMicrophone{true};
std::atomic<bool> g_grainy{false};
std::mutex g_sizeMutex; // guards g_frameSize, g_picture and g_brightness
QSize g_frameSize{640, 360};
QImage g_picture;
std::optional<double> g_brightness;
std::mutex g_lookMutex; // guards g_lookHeld
std::condition_variable g_lookReleased;
bool g_lookHeld = false;

constexpr double kToneHz = 440.0;
constexpr double kToneLevel = 0.2;

} // namespace

void SyntheticCamera::setHasCamera(bool has) {
    g_hasCamera = has;
}

bool SyntheticCamera::hasCamera() {
    return g_hasCamera;
}

void SyntheticCamera::setHasMicrophone(bool has) {
    g_hasMicrophone = has;
}

bool SyntheticCamera::hasMicrophone() {
    return g_hasMicrophone;
}

void SyntheticCamera::setFrameSize(QSize size) {
    std::lock_guard lock(g_sizeMutex);
    g_frameSize = size;
}

QSize SyntheticCamera::frameSize() {
    std::lock_guard lock(g_sizeMutex);
    return g_frameSize;
}

void SyntheticCamera::setGrainy(bool grainy) {
    g_grainy = grainy;
}

void SyntheticCamera::setPicture(const QImage& picture) {
    std::lock_guard lock(g_sizeMutex);
    g_picture = picture;
}

QImage SyntheticCamera::picture() {
    std::lock_guard lock(g_sizeMutex);
    return g_picture;
}

void SyntheticCamera::setSceneBrightness(std::optional<double> brightness) {
    std::lock_guard lock(g_sizeMutex);
    g_brightness = brightness;
}

std::optional<double> SyntheticCamera::sceneBrightness() {
    std::lock_guard lock(g_sizeMutex);
    return g_brightness;
}

void SyntheticCamera::setCameraLookHeld(bool held) {
    {
        std::lock_guard lock(g_lookMutex);
        g_lookHeld = held;
    }
    // Releasing must wake every waiting thread, not just one. After a hold, a woken thread finds
    // the predicate still false and sleeps on.
    g_lookReleased.notify_all();
}

bool SyntheticCamera::isCameraLookHeld() {
    std::lock_guard lock(g_lookMutex);
    return g_lookHeld;
}

void SyntheticCamera::waitForCameraLook() {
    std::unique_lock lock(g_lookMutex);
    // The predicate is tested before the first sleep, so this returns at once when nothing is
    // held, and a spurious wake-up does not end the wait.
    g_lookReleased.wait(lock, [] { return !g_lookHeld; });
}

void SyntheticCamera::reset() {
    setCameraLookHeld(false); // before the device list below, which would wait for it
    g_hasCamera = true;
    g_grainy = false;
    g_hasMicrophone = true;
    // These setters each lock g_sizeMutex, which is not recursive: holding it here around the
    // calls would deadlock.
    setFrameSize({640, 360});
    setPicture({});
    setSceneBrightness(std::nullopt);
    for (const auto& camera : CaptureDevice::devices(CaptureMediaType::Video)) {
        camera->lockForConfiguration();
        camera->setTorchMode(CaptureTorchMode::Off);
        camera->unlockForConfiguration();
    }
}

QImage SyntheticCamera::frame(CaptureDevicePosition position, qint64 n, double zoom) {
    const QSize size = frameSize();
    QImage image(size, QImage::Format_RGB32);
    const bool front = position == CaptureDevicePosition::Front;
    const QImage shown = picture();
    // A new QImage has uninitialised pixels, so the whole image is filled before anything is drawn
    // on it.
    image.fill(!shown.isNull() ? QColor(0x80, 0x80, 0x80)
               : front         ? QColor(0x3A, 0x2E, 0x5C)
                               : QColor(0x1E, 0x4D, 0x3A));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // A zoom below 1 counts as 1. Moving the centre to the origin, scaling and moving back keeps
    // the centre in place: at 640 x 360 and zoom 2, the point (160, 90) lands on (0, 0), so the
    // middle half fills the frame.
    const double scale = std::max(1.0, zoom);
    painter.translate(size.width() / 2.0, size.height() / 2.0);
    painter.scale(scale, scale);
    painter.translate(-size.width() / 2.0, -size.height() / 2.0);
    if (!shown.isNull()) {
        // A picture larger than the frame gets a negative offset and is cropped evenly on both
        // sides: 1000 wide in a 640 frame starts at -180.
        painter.drawImage(QPoint((size.width() - shown.width()) / 2, (size.height() - shown.height()) / 2),
                          shown);
        painter.end();
        // Returning here also skips the grain, so setGrainy() does not alter a picture that was
        // set.
        return image;
    }
    // Colour bars, a frame counter's sweep and a centre mark: motion and an upright reference.
    static const QColor bars[] = {Qt::white, Qt::yellow, Qt::cyan, Qt::green, Qt::magenta, Qt::red, Qt::blue};
    // The division rounds down: at 640 wide each bar takes 91 pixels, and the 3 columns left over
    // at the right keep the background colour.
    const int barWidth = size.width() / 7;
    for (int i = 0; i < 7; ++i) {
        painter.fillRect(QRect(i * barWidth, 0, barWidth, size.height() / 3), bars[i]);
    }
    // The white block crosses the frame once in kFrameRate frames. Frame 45 at 640 wide gives 15 *
    // 640 / 30 = 320; multiplying first keeps the integer division from rounding to 0.
    const int sweep = int(n % kFrameRate) * size.width() / kFrameRate;
    painter.fillRect(QRect(sweep, size.height() / 3, size.width() / 12, size.height() / 3), Qt::white);
    painter.setBrush(QColor(0xFF, 0x17, 0x4B));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(size.width() / 2.0, size.height() * 0.8), size.height() / 10.0,
                        size.height() / 10.0);
    // Painting has to end before the grain loop below writes to the same image.
    painter.end();
    if (g_grainy) {
        QRandomGenerator grain(quint32(n) * 2654435761u +
                               (front ? 1u : 0u)); // the same frame, the same grain
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Ranges from -48 to 47 and is added alike to red, green and blue, so a pixel gets
                // lighter or darker rather than tinted. The clamp stops a channel from spilling
                // over: 240 + 47 stays at 255.
                const int shift = int(grain.bounded(96)) - 48;
                const QRgb pixel = image.pixel(x, y);
                image.setPixel(x, y,
                               qRgb(std::clamp(qRed(pixel) + shift, 0, 255),
                                    std::clamp(qGreen(pixel) + shift, 0, 255),
                                    std::clamp(qBlue(pixel) + shift, 0, 255)));
            }
        }
    }
    return image;
}

std::vector<float> SyntheticCamera::tone(qint64 first, int count) {
    std::vector<float> samples(size_t(count) * kChannels);
    for (int i = 0; i < count; ++i) {
        // Time comes from the absolute sample number, so consecutive blocks join without a jump in
        // phase: tone(0, 1024) followed by tone(1024, 1024) equals the first 2048 samples.
        const double t = double(first + i) / kSampleRate;
        samples[size_t(i)] = float(kToneLevel * std::sin(2 * M_PI * kToneHz * t));
    }
    return samples;
}

// The synthetic camera's code reading: a picture put before the lens, read by the code output
// only inside its rect of interest and only for the chosen types; the torch and the brightness
// that frames carry.
#include "CaptureMetadataOutput.h"
#include "CaptureSession.h"
#include "Clock.h"
#include "Dispatch.h"
#include "Permissions.h"
#include "SyntheticCamera.h"
#include "TestCodes.h"
#include "TestSupport.h"

#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>

using namespace testing_support;

namespace {

namespace T = CaptureMetadataObjectType;

class CodeReader : public ::testing::Test {
protected:
    void TearDown() override {
        SyntheticCamera::reset();
        Permissions::shared().reset();
        processEvents();
    }

    // Runs a session with the camera and the code output for a while; the texts it read.
    QStringList readWith(const QRectF& rect, const QStringList& types, int frames = 20) {
        CaptureSession session;
        auto output = std::make_shared<CaptureMetadataOutput>();
        session.addInput(
            CaptureDevice::inputWithDevice(CaptureDevice::defaultDevice(CaptureMediaType::Video)));
        session.addMetadataOutput(output);
        dispatch::SerialQueue queue;
        std::mutex mutex;
        QStringList texts;
        output->setMetadataObjectsDelegate(
            [&](const QList<CaptureMetadataObject>& objects) {
                std::lock_guard lock(mutex);
                for (const auto& object : objects) {
                    texts << object.stringValue.value_or(QString());
                }
            },
            &queue);
        output->setMetadataObjectTypes(types);
        output->setRectOfInterest(rect);
        session.startRunning();
        for (int i = 0; i < frames; ++i) {
            Clock::advance(1.0 / SyntheticCamera::kFrameRate);
            waitFor([] { return false; }, 15); // the reader runs on a pool thread
        }
        session.stopRunning();
        // A read still running on a busy machine may be the only one: let it deliver first.
        QThreadPool::globalInstance()->waitForDone();
        output->setMetadataObjectsDelegate({}, nullptr);
        queue.sync([] {});
        std::lock_guard lock(mutex);
        return texts;
    }

    VirtualTimeScope time;
};

TEST_F(CodeReader, APictureBeforeTheLensIsReadInsideTheRectOfInterestOnly) {
    const QString text = QStringLiteral("https://example.com/二维码?id=7");
    SyntheticCamera::setPicture(qrCodeImage(text, 150));
    const QStringList inside = readWith(QRectF(0.25, 0.1, 0.5, 0.8), {T::kQRCode});
    ASSERT_FALSE(inside.isEmpty());
    EXPECT_EQ(inside.first(), text);
    // The code lies in the middle of the frame: a corner of the frame holds none of it.
    EXPECT_TRUE(readWith(QRectF(0, 0, 0.2, 0.2), {T::kQRCode}).isEmpty());
    // Bar codes only: a QR code is not read.
    EXPECT_TRUE(readWith(QRectF(0, 0, 1, 1), {T::kEAN13, T::kCode128}).isEmpty());
}

TEST_F(CodeReader, TheOutputOffersTypesOnlyWithACameraAndKeepsOnlyThoseItOffers) {
    CaptureSession session;
    auto output = std::make_shared<CaptureMetadataOutput>();
    session.addMetadataOutput(output);
    EXPECT_TRUE(output->availableMetadataObjectTypes().isEmpty());
    output->setMetadataObjectTypes({T::kQRCode});
    EXPECT_TRUE(output->metadataObjectTypes().isEmpty());

    session.addInput(CaptureDevice::inputWithDevice(CaptureDevice::defaultDevice(CaptureMediaType::Video)));
    EXPECT_TRUE(output->availableMetadataObjectTypes().contains(T::kDataMatrix));
    output->setMetadataObjectTypes({T::kQRCode, QStringLiteral("org.example.Unknown"), T::kQRCode});
    EXPECT_EQ(output->metadataObjectTypes(), QStringList{T::kQRCode});
    EXPECT_FALSE(session.canAddMetadataOutput(std::make_shared<CaptureMetadataOutput>()));
}

TEST_F(CodeReader, FramesCarryTheSceneBrightnessAndTheDefaultPictureIsTheTestPattern) {
    // Without a picture of the test's, the camera shows what every other test sees.
    const QImage pattern = SyntheticCamera::frame(CaptureDevicePosition::Back, 0, 1.0);
    EXPECT_EQ(pattern.pixelColor(5, 5), QColor(Qt::white));
    SyntheticCamera::setPicture(qrCodeImage("x", 100));
    EXPECT_NE(SyntheticCamera::frame(CaptureDevicePosition::Back, 0, 1.0).pixelColor(5, 5),
              QColor(Qt::white));

    CaptureSession session;
    session.addInput(CaptureDevice::inputWithDevice(CaptureDevice::defaultDevice(CaptureMediaType::Video)));
    QList<std::optional<double>> seen;
    session.setVideoDataOutput([&](const CaptureSampleBufferPtr& buffer) { seen << buffer->exifBrightness; });
    session.startRunning();
    Clock::advance(0.05);
    SyntheticCamera::setSceneBrightness(-1.5);
    Clock::advance(0.05);
    session.stopRunning();
    processEvents();
    ASSERT_GE(seen.size(), 2);
    EXPECT_FALSE(seen.first().has_value());
    EXPECT_EQ(seen.last(), std::optional<double>(-1.5));
}

TEST_F(CodeReader, OnlyTheBackCameraHasATorchAndItNeedsTheLock) {
    const auto cameras = CaptureDevice::devices(CaptureMediaType::Video);
    ASSERT_EQ(cameras.size(), 2);
    const auto& back = cameras[0];
    const auto& front = cameras[1];
    EXPECT_TRUE(back->isTorchModeSupported(CaptureTorchMode::On));
    EXPECT_FALSE(front->isTorchModeSupported(CaptureTorchMode::On));
    back->setTorchMode(CaptureTorchMode::On); // not locked
    EXPECT_EQ(back->torchMode(), CaptureTorchMode::Off);
    back->lockForConfiguration();
    back->setTorchMode(CaptureTorchMode::On);
    back->unlockForConfiguration();
    EXPECT_EQ(back->torchMode(), CaptureTorchMode::On);
    front->lockForConfiguration();
    front->setTorchMode(CaptureTorchMode::On);
    front->unlockForConfiguration();
    EXPECT_EQ(front->torchMode(), CaptureTorchMode::Off);
}

} // namespace

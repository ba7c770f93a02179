#include "MultimediaBackend.h"
#include "ProgramModule.h"
#include "PulseDefaultSource.h"
#include "QtAudioInputStream.h"
#include "QtCameraDirectory.h"
#include "QtCameraStream.h"
#include "QtMediaPlayback.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QMediaDevices>

namespace {

// The input the user chose as the sound server's default. Qt Multimedia 6.4 marks none as
// default on PulseAudio and falls back to the first it lists.
QAudioDevice defaultAudioInput() {
    const QString chosen = pulse_default_source::name();
    if (!chosen.isEmpty()) {
        for (const QAudioDevice& device : QMediaDevices::audioInputs()) {
            if (QString::fromUtf8(device.id()) == chosen) {
                return device;
            }
        }
    }
    return QMediaDevices::defaultAudioInput();
}

class QtMultimediaBackend final : public MultimediaBackend {
public:
    std::unique_ptr<MediaPlayback> makePlayback(bool withSound) override {
        m_cameras.noteStartOnMainThread();
        return std::make_unique<QtMediaPlayback>(withSound);
    }

    bool hasAudioInput() override { return !QMediaDevices::defaultAudioInput().isNull(); }

    std::unique_ptr<AudioInputStream> openAudioInput(int sampleRate, int bufferBytes,
                                                     QString* error) override {
        auto fail = [error](const QString& text) {
            if (error) {
                *error = text;
            }
            return nullptr;
        };
        const QAudioDevice device = defaultAudioInput();
        if (device.isNull() || sampleRate <= 0) {
            return fail(QStringLiteral("No microphone is available."));
        }
        QAudioFormat format;
        format.setSampleRate(sampleRate);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        auto stream = std::make_unique<QtAudioInputStream>(device, format, bufferBytes);
        if (!stream->isOpen()) {
            return fail(QStringLiteral("The microphone could not be opened."));
        }
        return stream;
    }

    void prepareCameraLook() override { m_cameras.prepare(); }
    void lookAtCameras() override { m_cameras.look(); }
    bool hasLookedAtCameras() override { return m_cameras.hasLooked(); }
    std::vector<CameraInput> cameras() override { return m_cameras.cameras(); }

    std::unique_ptr<CameraStream> openCamera(const QByteArray& id, CameraHandlers handlers) override {
        std::unique_ptr<CameraStream> stream;
        m_cameras.withCamera(id, [&](const QCameraDevice* camera) {
            if (camera) {
                stream = std::make_unique<QtCameraStream>(*camera, std::move(handlers));
            }
        });
        return stream;
    }

private:
    QtCameraDirectory m_cameras;
};

} // namespace

LANXU_MODULE_ENTRY {
    static QtMultimediaBackend backend;
    return static_cast<MultimediaBackend*>(&backend);
}

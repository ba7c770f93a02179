#include "MultimediaBackend.h"
#include "ProgramModule.h"
#include "PulseDefaultSource.h"
#include "QtAudioInputStream.h"
#include "QtCameraStream.h"
#include "QtMediaPlayback.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QCameraDevice>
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

    std::vector<CameraInput> cameras() override {
        const QCameraDevice preferred = QMediaDevices::defaultVideoInput();
        std::vector<CameraInput> list;
        for (const QCameraDevice& camera : QMediaDevices::videoInputs()) {
            CameraInput input{camera.id(), CameraFacing::Unspecified, camera == preferred};
            if (camera.position() == QCameraDevice::BackFace) {
                input.facing = CameraFacing::Back;
            } else if (camera.position() == QCameraDevice::FrontFace) {
                input.facing = CameraFacing::Front;
            }
            list.push_back(input);
        }
        return list;
    }

    std::unique_ptr<CameraStream> openCamera(const QByteArray& id, CameraHandlers handlers) override {
        for (const QCameraDevice& camera : QMediaDevices::videoInputs()) {
            if (camera.id() == id) {
                return std::make_unique<QtCameraStream>(camera, std::move(handlers));
            }
        }
        return nullptr;
    }
};

} // namespace

LANXU_MODULE_ENTRY {
    static QtMultimediaBackend backend;
    return static_cast<MultimediaBackend*>(&backend);
}

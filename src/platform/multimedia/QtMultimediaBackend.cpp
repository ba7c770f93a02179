#include "MultimediaBackend.h"
#include "ProgramModule.h"
#include "PulseAudioInputStream.h"
#include "PulseDefaultSource.h"
#include "QtCameraDirectory.h"
#include "QtCameraStream.h"
#include "QtMediaPlayback.h"

namespace {

class QtMultimediaBackend final : public MultimediaBackend {
public:
    std::unique_ptr<MediaPlayback> makePlayback(bool withSound) override {
        m_cameras.noteStartOnMainThread();
        return std::make_unique<QtMediaPlayback>(withSound);
    }

    // Qt Multimedia 6.4 records only through the sound server, and its answer about inputs stays
    // what it was when it last reached one: the server is asked itself.
    bool hasAudioInput() override { return !pulse_default_source::name().isEmpty(); }

    // Through the sound server's own client, connected anew each time, so a server that was away
    // and came back is met again (Qt Multimedia stops trying once a reconnection found none).
    std::unique_ptr<AudioInputStream> openAudioInput(int sampleRate, int bufferBytes,
                                                     QString* error) override {
        const QString chosen = pulse_default_source::name();
        if (chosen.isEmpty() || sampleRate <= 0) {
            if (error) {
                *error = QStringLiteral("No microphone is available.");
            }
            return nullptr;
        }
        return PulseAudioInputStream::open(chosen, sampleRate, bufferBytes, error);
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

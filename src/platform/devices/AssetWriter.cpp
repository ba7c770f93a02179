/*
 * Writes captured video and audio buffers into an MP4 file through the codecs module. Tracks are
 * added while the status is Unknown; startWriting() opens the file, startSession() sets the time
 * that becomes zero, append() feeds samples, and finishWriting() or cancelWriting() ends the work.
 * The status guards this order, and calls out of turn are refused or ignored. An encoder error
 * moves it to Failed, after which append() returns false.
 */
#include "AssetWriter.h"

#include "MediaCodecs.h"
#include "MediaCodecsModule.h"

#include <optional>

// The tracks asked for, and the module's file once writing starts.
class AssetWriter::Encoder {
public:
    // Empty means the track was not asked for; startWriting() passes both settings on as they are.
    std::optional<VideoSettings> videoSettings;
    QTransform transform;
    std::optional<AudioSettings> audioSettings;
    std::unique_ptr<Mp4FileEncoder> file;
    double sessionStart = 0;
};

AssetWriter::AssetWriter(QString path) : m_path(std::move(path)), m_encoder(std::make_unique<Encoder>()) {}

AssetWriter::~AssetWriter() = default;

bool AssetWriter::canApplyVideoSettings(const VideoSettings& settings) {
    // Both sides must be even and at least 16: 1280x720 passes, 1279x720 does not.
    if (settings.size.width() < 16 || settings.size.height() < 16 || settings.size.width() % 2 != 0 ||
        settings.size.height() % 2 != 0 || settings.averageBitRate <= 0) {
        return false;
    }
    MediaCodecs* codecs = MediaCodecsModule::codecs();
    return codecs && codecs->hasH264Encoder();
}

bool AssetWriter::addVideoInput(const VideoSettings& settings, const QTransform& transform) {
    if (m_status != Status::Unknown || m_encoder->videoSettings || !canApplyVideoSettings(settings)) {
        return false;
    }
    m_encoder->videoSettings = settings;
    m_encoder->transform = transform;
    return true;
}

bool AssetWriter::addAudioInput(const AudioSettings& settings) {
    if (m_status != Status::Unknown || m_encoder->audioSettings || settings.sampleRate <= 0 ||
        settings.channels < 1 || settings.channels > 2) {
        return false;
    }
    m_encoder->audioSettings = settings;
    return true;
}

bool AssetWriter::hasVideoInput() const {
    return m_encoder->videoSettings.has_value();
}

bool AssetWriter::hasAudioInput() const {
    return m_encoder->audioSettings.has_value();
}

// Returns false so that a caller can record the error and leave in one statement.
bool AssetWriter::fail(const QString& error) {
    m_error = error;
    m_status = Status::Failed;
    return false;
}

bool AssetWriter::startWriting() {
    if (m_status != Status::Unknown) {
        return false;
    }
    MediaCodecs* codecs = MediaCodecsModule::codecs();
    if (!codecs) {
        return fail(MediaCodecsModule::missingText());
    }
    m_encoder->file = codecs->makeMp4FileEncoder();
    const QString error = m_encoder->file->open(m_path, m_encoder->videoSettings, m_encoder->transform,
                                                m_encoder->audioSettings);
    if (!error.isEmpty()) {
        return fail(error);
    }
    m_status = Status::Writing;
    return true;
}

void AssetWriter::startSession(double sourceTime) {
    // The first call while writing fixes the zero point; later ones leave it alone.
    if (m_status == Status::Writing && !m_sessionStarted) {
        m_encoder->sessionStart = sourceTime;
        m_sessionStarted = true;
    }
}

bool AssetWriter::append(const CaptureSampleBuffer& buffer) {
    if (m_status != Status::Writing || !m_sessionStarted) {
        return false;
    }
    // With a session start of 12.5, a buffer at 12.0 is dropped yet reported as success, and one
    // at 13.0 is written at 0.5 seconds.
    if (buffer.presentationTime < m_encoder->sessionStart) {
        return true; // before the session: not part of the file
    }
    const double seconds = buffer.presentationTime - m_encoder->sessionStart;
    QString error;
    if (buffer.format.media == CaptureMediaType::Video) {
        if (!m_encoder->videoSettings || buffer.image.isNull()) {
            return true;
        }
        error = m_encoder->file->writeVideo(buffer.image, seconds);
    } else {
        // Samples whose channel count differs from the track's are skipped without failing the
        // writer.
        if (!m_encoder->audioSettings || buffer.format.channels != m_encoder->audioSettings->channels) {
            return true;
        }
        error = m_encoder->file->writeAudio(buffer.samples, seconds);
    }
    return error.isEmpty() || fail(error);
}

void AssetWriter::finishWriting() {
    if (m_status != Status::Writing) {
        return;
    }
    // The error is taken first, as replacing the encoder destroys the file object. The settings go
    // too, so hasVideoInput() and hasAudioInput() return false afterwards.
    const QString error = m_encoder->file->finish();
    m_encoder = std::make_unique<Encoder>(); // closes the file
    if (error.isEmpty()) {
        m_status = Status::Completed;
    } else {
        fail(error);
    }
}

void AssetWriter::cancelWriting() {
    // A completed or failed writer keeps its status; one that has not started yet can be cancelled
    // too.
    if (m_status == Status::Completed || m_status == Status::Failed) {
        return;
    }
    m_encoder = std::make_unique<Encoder>();
    m_status = Status::Cancelled;
}

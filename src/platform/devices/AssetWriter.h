#pragma once

#include "CaptureSampleBuffer.h"

#include <QSize>
#include <QString>
#include <QTransform>

#include <functional>
#include <memory>

// Writes one MPEG-4 file from capture samples through FFmpeg: H.264 picture (libx264) scaled to
// the output size with aspect fill, AAC sound, and the track's display matrix. Without the codecs
// module no video input is accepted and startWriting fails, saying so. Not thread-safe: one
// caller (a serial queue) drives it from start to finish.
class AssetWriter {
public:
    enum class Status { Unknown, Writing, Completed, Failed, Cancelled };

    struct VideoSettings {
        QSize size;
        qint64 averageBitRate = 0;
        int expectedSourceFrameRate = 30;
        int maxKeyFrameInterval = 30;
        QString profile = QStringLiteral("baseline");
    };
    struct AudioSettings {
        int sampleRate = 44100;
        int channels = 1;
        qint64 bitRate = 64000;
    };

    explicit AssetWriter(QString path);
    ~AssetWriter();
    AssetWriter(const AssetWriter&) = delete;
    AssetWriter& operator=(const AssetWriter&) = delete;

    [[nodiscard]] static bool canApplyVideoSettings(const VideoSettings& settings);
    // Before startWriting; false when the settings cannot be used or the track exists.
    bool addVideoInput(const VideoSettings& settings, const QTransform& transform);
    bool addAudioInput(const AudioSettings& settings);

    bool startWriting();
    // Samples stamped before this time are dropped.
    void startSession(double sourceTime);
    [[nodiscard]] bool hasStartedSession() const { return m_sessionStarted; }
    // False only when the encoder or the file refuses it (status becomes Failed).
    bool append(const CaptureSampleBuffer& buffer);
    // Flushes and closes the file; status Completed or Failed.
    void finishWriting();
    // Stops and removes nothing: the caller deletes the file.
    void cancelWriting();

    [[nodiscard]] Status status() const { return m_status; }
    [[nodiscard]] QString errorText() const { return m_error; }
    [[nodiscard]] bool hasVideoInput() const;
    [[nodiscard]] bool hasAudioInput() const;

private:
    class Encoder;
    bool fail(const QString& error);

    QString m_path;
    std::unique_ptr<Encoder> m_encoder;
    Status m_status = Status::Unknown;
    QString m_error;
    bool m_sessionStarted = false;
};

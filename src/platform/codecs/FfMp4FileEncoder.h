/*
 * Declares the writer of one MPEG-4 file, which keeps its encoders, streams, sample queue and
 * timestamps between calls. The FFmpeg types are only declared here, so the larger FFmpeg headers
 * stay in the implementation.
 */
#pragma once

#include "MediaCodecs.h"

extern "C" {
#include <libavutil/avutil.h>
}

#include <optional>

struct AVAudioFifo;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwsContext;

// AssetWriter's file inside the codecs module: every FFmpeg object of one MPEG-4 file (libx264
// picture scaled with aspect fill, AAC sound, the track's display matrix).
class FfMp4FileEncoder final : public Mp4FileEncoder {
public:
    FfMp4FileEncoder();
    ~FfMp4FileEncoder() override;
    // The object frees its raw FFmpeg pointers in the destructor, so a copy would free them twice.
    FfMp4FileEncoder(const FfMp4FileEncoder&) = delete;
    FfMp4FileEncoder& operator=(const FfMp4FileEncoder&) = delete;

    QString open(const QString& path, const std::optional<AssetWriter::VideoSettings>& videoTrack,
                 const QTransform& turn,
                 const std::optional<AssetWriter::AudioSettings>& audioTrack) override;
    QString writeVideo(const QImage& image, double seconds) override;
    QString writeAudio(const std::vector<float>& samples, double seconds) override;
    QString finish() override;

private:
    QString openVideo();
    QString openAudio();
    QString encodeAudio(const std::vector<float>& samples, double seconds, bool flush);
    QString drain(AVCodecContext* context, AVStream* stream);

    std::optional<AssetWriter::VideoSettings> m_videoSettings;
    QTransform m_transform;
    std::optional<AssetWriter::AudioSettings> m_audioSettings;
    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_video = nullptr;
    AVCodecContext* m_audio = nullptr;
    // Both streams belong to m_format and go when it is freed.
    AVStream* m_videoStream = nullptr;
    AVStream* m_audioStream = nullptr;
    AVFrame* m_videoFrame = nullptr;
    // Reused by drain for both tracks.
    AVPacket* m_packet = nullptr;
    SwsContext* m_scaler = nullptr;
    AVAudioFifo* m_fifo = nullptr;
    bool m_opened = false;
    // Tick of the last picture in 1/600 s; unset until the first one.
    int64_t m_lastVideoPts = AV_NOPTS_VALUE;
    // Timestamp of the next sound frame, counted in samples; unset until samples arrive.
    int64_t m_audioPts = AV_NOPTS_VALUE;
};

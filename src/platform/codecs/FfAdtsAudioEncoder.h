/*
 * Declares an encoder that owns its FFmpeg objects through raw pointers, from open until release
 * frees them. Copying is deleted because two copies would free the same objects.
 */
#pragma once

#include "MediaCodecs.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// Forward declarations keep FFmpeg's headers out of the files that include this one.
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;

// AacAdtsWriter's encoding inside the codecs module: FFmpeg's own AAC encoder, ADTS stream.
class FfAdtsAudioEncoder final : public AdtsAudioEncoder {
public:
    FfAdtsAudioEncoder() = default;
    ~FfAdtsAudioEncoder() override;
    FfAdtsAudioEncoder(const FfAdtsAudioEncoder&) = delete;
    FfAdtsAudioEncoder& operator=(const FfAdtsAudioEncoder&) = delete;

    bool open(const QString& path, int sampleRate) override;
    bool write(const std::vector<int16_t>& samples) override;
    bool close() override;
    [[nodiscard]] bool isOpen() const override { return m_output != nullptr; }

private:
    bool encodeFrame(int count);
    bool drain(bool flushing);
    void release();

    AVFormatContext* m_output = nullptr;
    AVCodecContext* m_encoder = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    // Samples already scaled to float that do not yet fill a frame.
    std::vector<float> m_pending;
    // Start of the next frame, counted in samples: 0, 1024, 2048 with frames of 1024.
    int64_t m_nextPts = 0;
};

#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;

// Encodes 16-bit mono samples to AAC (FFmpeg's own encoder) in an ADTS stream, as they come.
class AacAdtsWriter {
public:
    AacAdtsWriter();
    ~AacAdtsWriter();
    AacAdtsWriter(const AacAdtsWriter&) = delete;
    AacAdtsWriter& operator=(const AacAdtsWriter&) = delete;

    // Creates the file; false (with nothing left open) when the file or the encoder fails.
    bool open(const QString& path, int sampleRate);
    bool write(const std::vector<int16_t>& samples);
    // Encodes what is buffered and finishes the file. Also run by the destructor.
    bool close();
    [[nodiscard]] bool isOpen() const { return m_output != nullptr; }

private:
    bool encodeFrame(int count);
    bool drain(bool flushing);
    void release();

    AVFormatContext* m_output = nullptr;
    AVCodecContext* m_encoder = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    std::vector<float> m_pending;
    int64_t m_nextPts = 0;
};

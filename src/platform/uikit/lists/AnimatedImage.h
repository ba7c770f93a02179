#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <memory>
#include <vector>

// The frames of an animated picture (GIF), decoded on demand by one decoder that every view
// showing the picture shares: asking twice for the same data gives the same object. Main
// thread only.
class AnimatedImage {
public:
    // nullptr when the data is no picture; a single-frame picture gives one frame.
    static std::shared_ptr<AnimatedImage> animatedImageWithGIFData(const QByteArray& data);

    explicit AnimatedImage(const QByteArray& data);
    AnimatedImage(const AnimatedImage&) = delete;
    AnimatedImage& operator=(const AnimatedImage&) = delete;

    [[nodiscard]] bool isValid() const { return !m_frames.empty(); }
    [[nodiscard]] int frameCount() const { return m_frameCount; }
    // 0 repeats for ever.
    [[nodiscard]] int loopCount() const { return m_loopCount; }
    [[nodiscard]] QSize size() const { return m_size; }
    [[nodiscard]] QImage posterImage() const { return m_frames.empty() ? QImage() : m_frames.front(); }
    // Decodes up to the frame when needed; the last good frame when the data ends early.
    QImage frameAtIndex(int index);
    // Seconds the frame stays; very short or missing delays count as 0.1 s, as browsers do.
    [[nodiscard]] double delayAtIndex(int index);
    [[nodiscard]] int decodedFrameCount() const { return int(m_frames.size()); }

private:
    bool decodeNext();

    QByteArray m_data;
    QBuffer m_buffer;
    QImageReader m_reader;
    std::vector<QImage> m_frames;
    std::vector<double> m_delays;
    int m_frameCount = 0;
    int m_loopCount = 0;
    QSize m_size;
};

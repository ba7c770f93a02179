/*
 * Decodes an animated picture frame by frame from memory and keeps each decoded frame with its
 * delay. The factory shares one object among callers with identical data, found by hash, and the
 * constructor decodes the first frame to learn whether the data is a picture at all. Later frames
 * are read in order when first asked for.
 */
#include "AnimatedImage.h"

#include <QCryptographicHash>
#include <QHash>

namespace {

constexpr double kShortestDelay = 0.02;
constexpr double kDefaultDelay = 0.1;

} // namespace

std::shared_ptr<AnimatedImage> AnimatedImage::animatedImageWithGIFData(const QByteArray& data) {
    if (data.isEmpty()) {
        return nullptr;
    }
    // One decoder per picture: views of the same data share it while any of them lives.
    static QHash<QByteArray, std::weak_ptr<AnimatedImage>> shared;
    const QByteArray key = QCryptographicHash::hash(data, QCryptographicHash::Sha1);
    if (auto existing = shared.value(key).lock()) {
        return existing;
    }
    auto image = std::make_shared<AnimatedImage>(data);
    if (!image->isValid()) {
        return nullptr;
    }
    shared.insert(key, image);
    // The weak pointers do not keep pictures alive, so entries of dead ones are swept out whenever
    // a new picture is added.
    for (auto it = shared.begin(); it != shared.end();) {
        it = it->expired() ? shared.erase(it) : std::next(it);
    }
    return image;
}

AnimatedImage::AnimatedImage(const QByteArray& data) : m_data(data) {
    m_buffer.setData(m_data);
    m_buffer.open(QIODevice::ReadOnly);
    m_reader.setDevice(&m_buffer);
    m_reader.setDecideFormatFromContent(true);
    // The reader may report 0 images; at least 1 is needed, or decodeNext() would refuse to try
    // the first frame.
    m_frameCount = std::max(1, m_reader.imageCount());
    m_loopCount = std::max(0, m_reader.loopCount());
    if (decodeNext()) {
        m_size = m_frames.front().size();
    } else {
        m_frameCount = 0;
    }
}

bool AnimatedImage::decodeNext() {
    if (int(m_frames.size()) >= m_frameCount) {
        return false;
    }
    QImage frame = m_reader.read();
    if (frame.isNull()) {
        // Truncated data: what was decoded is all there is.
        m_frameCount = std::max(1, int(m_frames.size()));
        return false;
    }
    const int delayMs = m_reader.nextImageDelay();
    const double delay = delayMs / 1000.0;
    m_frames.push_back(std::move(frame));
    // A delay of 10 ms becomes 0.1 s, while 20 ms is kept.
    m_delays.push_back(delay < kShortestDelay ? kDefaultDelay : delay);
    return true;
}

QImage AnimatedImage::frameAtIndex(int index) {
    if (m_frames.empty() || index < 0) {
        return {};
    }
    while (int(m_frames.size()) <= index && decodeNext()) {
    }
    return m_frames[size_t(std::min(index, int(m_frames.size()) - 1))];
}

double AnimatedImage::delayAtIndex(int index) {
    // Called for its side effect: a delay is known only once its frame has been decoded.
    frameAtIndex(index);
    if (m_delays.empty()) {
        return kDefaultDelay;
    }
    return m_delays[size_t(std::clamp(index, 0, int(m_delays.size()) - 1))];
}

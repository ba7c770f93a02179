#pragma once

#include "AssetWriter.h"
#include "MediaProbe.h"
#include "VideoTranscoder.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QTransform>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The interface of the media codecs module (liblanxu_codecs.so: FFmpeg and libheif), which the
// program opens on the first call that needs a codec (MediaCodecsModule). Both sides are built
// from this header; the module uses only the plain types of the headers above, never their
// functions. Objects it makes are destroyed through their virtual destructors, inside it.

// AAC in an ADTS stream, fed with 16-bit mono samples as they come (AacAdtsWriter).
class AdtsAudioEncoder {
public:
    virtual ~AdtsAudioEncoder() = default;
    // Creates the file; false (with nothing left open) when the file or the encoder fails.
    virtual bool open(const QString& path, int sampleRate) = 0;
    virtual bool write(const std::vector<int16_t>& samples) = 0;
    // Encodes what is buffered and finishes the file; false when nothing was open or it failed.
    virtual bool close() = 0;
    [[nodiscard]] virtual bool isOpen() const = 0;
};

// One MPEG-4 file of H.264 picture and AAC sound (AssetWriter). Each call returns empty on
// success, else what failed; times are seconds since the writer's session started.
class Mp4FileEncoder {
public:
    virtual ~Mp4FileEncoder() = default;
    // Opens the tracks that have settings and writes the header; closed by the destructor.
    virtual QString open(const QString& path, const std::optional<AssetWriter::VideoSettings>& video,
                         const QTransform& transform,
                         const std::optional<AssetWriter::AudioSettings>& audio) = 0;
    virtual QString writeVideo(const QImage& image, double seconds) = 0;
    // Interleaved samples of the audio settings' channel count.
    virtual QString writeAudio(const std::vector<float>& samples, double seconds) = 0;
    // Flushes both encoders and writes the trailer.
    virtual QString finish() = 0;
};

// The module's calls; each may come from any thread at the same time as another.
class MediaCodecs {
public:
    virtual std::optional<MediaProbe::VideoInfo> videoInfo(const QString& path) = 0;
    virtual QImage posterFrame(const QString& path, double atSeconds, qint64 maxPixels) = 0;
    virtual std::optional<double> audioSeconds(const QString& path) = 0;
    // The file's audio as interleaved 16-bit samples at the rate and channel count; false when
    // nothing decodes.
    virtual bool decodeAudio(const char* path, int sampleRate, int channels, QByteArray& pcm) = 0;
    // Empty on success, else what failed ("cancelled" for a cancelled run). The output picture
    // has outputSize(the source's size); options.maxSize is left to that function.
    virtual QString transcode(const QString& sourcePath, const QString& outputPath,
                              const VideoTranscoder::Options& options,
                              const std::function<QSize(QSize source)>& outputSize) = 0;
    [[nodiscard]] virtual bool hasH264Encoder() = 0;
    virtual std::unique_ptr<AdtsAudioEncoder> makeAdtsAudioEncoder() = 0;
    virtual std::unique_ptr<Mp4FileEncoder> makeMp4FileEncoder() = 0;
    // The primary picture of HEIF data; null with the reason in `warning` when it does not decode.
    virtual QImage decodeHeif(const QByteArray& data, QString* warning) = 0;

protected:
    ~MediaCodecs() = default; // the module's one object lives as long as the process
};

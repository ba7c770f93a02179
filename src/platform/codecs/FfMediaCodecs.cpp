// The codecs module's entry: the one object through which the program reaches FFmpeg and libheif.
// The classes of this folder carry an "Ff" (or "Heif") prefix so that they are not taken for the
// program's classes whose work they do.
#include "FfAdtsAudioEncoder.h"
#include "FfAudioDecoder.h"
#include "FfAudioDuration.h"
#include "FfMp4FileEncoder.h"
#include "FfVideoProbe.h"
#include "FfVideoTranscode.h"
#include "HeifPictureDecoder.h"
#include "MediaCodecs.h"
#include "ProgramModule.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

// Stateless: every call works on its own objects, so calls from several threads do not meet.
class FfMediaCodecs final : public MediaCodecs {
public:
    std::optional<MediaProbe::VideoInfo> videoInfo(const QString& path) override {
        return FfVideoProbe::videoInfo(path);
    }
    QImage posterFrame(const QString& path, double atSeconds, qint64 maxPixels) override {
        return FfVideoProbe::posterFrame(path, atSeconds, maxPixels);
    }
    std::optional<double> audioSeconds(const QString& path) override {
        return FfAudioDuration::secondsOfFile(path);
    }
    bool decodeAudio(const char* path, int sampleRate, int channels, QByteArray& pcm) override {
        return FfAudioDecoder::decodeAll(path, sampleRate, channels, pcm);
    }
    QString transcode(const QString& sourcePath, const QString& outputPath,
                      const VideoTranscoder::Options& options,
                      const std::function<QSize(QSize)>& outputSize) override {
        return FfVideoTranscode::transcode(sourcePath, outputPath, options, outputSize);
    }
    bool hasH264Encoder() override { return avcodec_find_encoder_by_name("libx264") != nullptr; }
    std::unique_ptr<AdtsAudioEncoder> makeAdtsAudioEncoder() override {
        return std::make_unique<FfAdtsAudioEncoder>();
    }
    std::unique_ptr<Mp4FileEncoder> makeMp4FileEncoder() override {
        return std::make_unique<FfMp4FileEncoder>();
    }
    QImage decodeHeif(const QByteArray& data, QString* warning) override {
        return HeifPictureDecoder::decode(data, warning);
    }
};

} // namespace

LANXU_MODULE_ENTRY {
    static FfMediaCodecs codecs;
    return static_cast<MediaCodecs*>(&codecs);
}

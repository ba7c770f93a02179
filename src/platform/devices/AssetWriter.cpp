#include "AssetWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <QPainter>

#include <cmath>
#include <optional>

namespace {

QString averror(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

constexpr AVRational kVideoTimeBase{1, 600};

// The picture cut to the output's proportions about its centre (aspect fill), then scaled.
QImage aspectFill(const QImage& image, QSize size) {
    if (image.size() == size) {
        return image.convertToFormat(QImage::Format_RGB32);
    }
    QImage out(size, QImage::Format_RGB32);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF scaled = QSizeF(image.size()).scaled(QSizeF(size), Qt::KeepAspectRatioByExpanding);
    painter.drawImage(QRectF((size.width() - scaled.width()) / 2, (size.height() - scaled.height()) / 2,
                             scaled.width(), scaled.height()),
                      image);
    return out;
}

} // namespace

// Every FFmpeg object of one file.
class AssetWriter::Encoder {
public:
    ~Encoder() {
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        av_frame_free(&videoFrame);
        av_packet_free(&packet);
        sws_freeContext(scaler);
        if (fifo) {
            av_audio_fifo_free(fifo);
        }
        if (format) {
            if (opened) {
                avio_closep(&format->pb);
            }
            avformat_free_context(format);
        }
    }

    QString openVideo();
    QString openAudio();
    QString open(const QString& path);
    QString writeVideo(const QImage& image, double seconds);
    QString writeAudio(const std::vector<float>& samples, double seconds, bool flush);
    QString drain(AVCodecContext* context, AVStream* stream);
    QString finish();

    std::optional<VideoSettings> videoSettings;
    QTransform transform;
    std::optional<AudioSettings> audioSettings;
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    AVFrame* videoFrame = nullptr;
    AVPacket* packet = av_packet_alloc();
    SwsContext* scaler = nullptr;
    AVAudioFifo* fifo = nullptr;
    bool opened = false;
    bool headerWritten = false;
    double sessionStart = 0;
    int64_t lastVideoPts = AV_NOPTS_VALUE;
    int64_t audioPts = AV_NOPTS_VALUE;
};

QString AssetWriter::Encoder::openVideo() {
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) {
        return QStringLiteral("no H.264 encoder");
    }
    video = avcodec_alloc_context3(codec);
    video->width = videoSettings->size.width();
    video->height = videoSettings->size.height();
    video->pix_fmt = AV_PIX_FMT_YUV420P;
    video->time_base = kVideoTimeBase;
    video->framerate = {videoSettings->expectedSourceFrameRate, 1};
    video->bit_rate = videoSettings->averageBitRate;
    video->gop_size = videoSettings->maxKeyFrameInterval;
    video->max_b_frames = 0;
    video->profile = FF_PROFILE_H264_BASELINE;
    av_opt_set(video->priv_data, "profile", "baseline", 0);
    av_opt_set(video->priv_data, "preset", "ultrafast", 0);
    if (format->oformat->flags & AVFMT_GLOBALHEADER) {
        video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    int code = avcodec_open2(video, codec, nullptr);
    if (code < 0) {
        return QStringLiteral("opening the picture encoder: ") + averror(code);
    }
    videoStream = avformat_new_stream(format, nullptr);
    avcodec_parameters_from_context(videoStream->codecpar, video);
    videoStream->time_base = kVideoTimeBase;
    auto* matrix = reinterpret_cast<int32_t*>(
        av_stream_new_side_data(videoStream, AV_PKT_DATA_DISPLAYMATRIX, sizeof(int32_t) * 9));
    if (matrix) {
        // The same a b c d tx ty layout as the file's track header, in 16.16 fixed point.
        const auto fixed = [](double value) { return int32_t(std::lround(value * 65536.0)); };
        matrix[0] = fixed(transform.m11());
        matrix[1] = fixed(transform.m12());
        matrix[2] = 0;
        matrix[3] = fixed(transform.m21());
        matrix[4] = fixed(transform.m22());
        matrix[5] = 0;
        matrix[6] = fixed(transform.dx());
        matrix[7] = fixed(transform.dy());
        matrix[8] = 1 << 30;
    }
    videoFrame = av_frame_alloc();
    videoFrame->format = video->pix_fmt;
    videoFrame->width = video->width;
    videoFrame->height = video->height;
    return av_frame_get_buffer(videoFrame, 0) < 0 ? QStringLiteral("allocating the picture") : QString();
}

QString AssetWriter::Encoder::openAudio() {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec) {
        return QStringLiteral("no AAC encoder");
    }
    audio = avcodec_alloc_context3(codec);
    audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
    audio->sample_rate = audioSettings->sampleRate;
    av_channel_layout_default(&audio->ch_layout, audioSettings->channels);
    audio->bit_rate = audioSettings->bitRate;
    audio->time_base = {1, audio->sample_rate};
    if (format->oformat->flags & AVFMT_GLOBALHEADER) {
        audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    const int code = avcodec_open2(audio, codec, nullptr);
    if (code < 0) {
        return QStringLiteral("opening the sound encoder: ") + averror(code);
    }
    audioStream = avformat_new_stream(format, nullptr);
    avcodec_parameters_from_context(audioStream->codecpar, audio);
    audioStream->time_base = audio->time_base;
    fifo = av_audio_fifo_alloc(audio->sample_fmt, audio->ch_layout.nb_channels, 4096);
    return {};
}

QString AssetWriter::Encoder::open(const QString& path) {
    const QByteArray name = path.toUtf8();
    int code = avformat_alloc_output_context2(&format, nullptr, "mp4", name.constData());
    if (code < 0 || !format) {
        return QStringLiteral("creating the file: ") + averror(code);
    }
    if (!videoSettings && !audioSettings) {
        return QStringLiteral("no track to write");
    }
    QString error = videoSettings ? openVideo() : QString();
    if (error.isEmpty() && audioSettings) {
        error = openAudio();
    }
    if (!error.isEmpty()) {
        return error;
    }
    code = avio_open(&format->pb, name.constData(), AVIO_FLAG_WRITE);
    if (code < 0) {
        return QStringLiteral("opening the file: ") + averror(code);
    }
    opened = true;
    code = avformat_write_header(format, nullptr);
    if (code < 0) {
        return QStringLiteral("writing the header: ") + averror(code);
    }
    headerWritten = true;
    return {};
}

QString AssetWriter::Encoder::drain(AVCodecContext* context, AVStream* stream) {
    int code = 0;
    while ((code = avcodec_receive_packet(context, packet)) >= 0) {
        av_packet_rescale_ts(packet, context->time_base, stream->time_base);
        packet->stream_index = stream->index;
        code = av_interleaved_write_frame(format, packet);
        if (code < 0) {
            return QStringLiteral("writing the file: ") + averror(code);
        }
    }
    return code == AVERROR(EAGAIN) || code == AVERROR_EOF ? QString()
                                                          : QStringLiteral("encoding: ") + averror(code);
}

QString AssetWriter::Encoder::writeVideo(const QImage& image, double seconds) {
    const QImage picture = aspectFill(image, {video->width, video->height});
    scaler = sws_getCachedContext(scaler, picture.width(), picture.height(), AV_PIX_FMT_RGB32, video->width,
                                  video->height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler || av_frame_make_writable(videoFrame) < 0) {
        return QStringLiteral("converting the picture");
    }
    const uint8_t* planes[4] = {picture.constBits(), nullptr, nullptr, nullptr};
    const int strides[4] = {int(picture.bytesPerLine()), 0, 0, 0};
    sws_scale(scaler, planes, strides, 0, picture.height(), videoFrame->data, videoFrame->linesize);
    int64_t pts = std::llround((seconds - sessionStart) * kVideoTimeBase.den);
    if (lastVideoPts != AV_NOPTS_VALUE && pts <= lastVideoPts) {
        pts = lastVideoPts + 1;
    }
    lastVideoPts = pts;
    videoFrame->pts = pts;
    const int code = avcodec_send_frame(video, videoFrame);
    if (code < 0) {
        return QStringLiteral("encoding the picture: ") + averror(code);
    }
    return drain(video, videoStream);
}

QString AssetWriter::Encoder::writeAudio(const std::vector<float>& samples, double seconds, bool flush) {
    const int channels = audio->ch_layout.nb_channels;
    if (!samples.empty()) {
        if (audioPts == AV_NOPTS_VALUE) {
            audioPts = std::max<int64_t>(0, std::llround((seconds - sessionStart) * audio->sample_rate));
        }
        const int count = int(samples.size()) / channels;
        std::vector<std::vector<float>> planes(size_t(channels),
                                               std::vector<float>(static_cast<size_t>(count)));
        for (int i = 0; i < count; ++i) {
            for (int c = 0; c < channels; ++c) {
                planes[size_t(c)][size_t(i)] = samples[size_t(i * channels + c)];
            }
        }
        std::vector<void*> pointers;
        for (auto& plane : planes) {
            pointers.push_back(plane.data());
        }
        av_audio_fifo_write(fifo, pointers.data(), count);
    }
    const int frameSize = audio->frame_size > 0 ? audio->frame_size : 1024;
    while (av_audio_fifo_size(fifo) >= frameSize || (flush && av_audio_fifo_size(fifo) > 0)) {
        const int count = std::min(frameSize, av_audio_fifo_size(fifo));
        AVFrame* frame = av_frame_alloc();
        frame->nb_samples = count;
        frame->format = audio->sample_fmt;
        frame->sample_rate = audio->sample_rate;
        av_channel_layout_copy(&frame->ch_layout, &audio->ch_layout);
        if (av_frame_get_buffer(frame, 0) < 0) {
            av_frame_free(&frame);
            return QStringLiteral("allocating sound");
        }
        av_audio_fifo_read(fifo, reinterpret_cast<void**>(frame->data), count);
        frame->pts = audioPts;
        audioPts += count;
        const int code = avcodec_send_frame(audio, frame);
        av_frame_free(&frame);
        if (code < 0) {
            return QStringLiteral("encoding the sound: ") + averror(code);
        }
        const QString error = drain(audio, audioStream);
        if (!error.isEmpty()) {
            return error;
        }
    }
    return {};
}

QString AssetWriter::Encoder::finish() {
    QString error;
    if (video) {
        avcodec_send_frame(video, nullptr);
        error = drain(video, videoStream);
    }
    if (error.isEmpty() && audio && audioPts != AV_NOPTS_VALUE) {
        error = writeAudio({}, 0, true);
        if (error.isEmpty()) {
            avcodec_send_frame(audio, nullptr);
            error = drain(audio, audioStream);
        }
    }
    if (error.isEmpty()) {
        const int code = av_write_trailer(format);
        if (code < 0) {
            error = QStringLiteral("finishing the file: ") + averror(code);
        }
    }
    return error;
}

AssetWriter::AssetWriter(QString path) : m_path(std::move(path)), m_encoder(std::make_unique<Encoder>()) {}

AssetWriter::~AssetWriter() = default;

bool AssetWriter::canApplyVideoSettings(const VideoSettings& settings) {
    return settings.size.width() >= 16 && settings.size.height() >= 16 && settings.size.width() % 2 == 0 &&
           settings.size.height() % 2 == 0 && settings.averageBitRate > 0 &&
           avcodec_find_encoder_by_name("libx264") != nullptr;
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

bool AssetWriter::fail(const QString& error) {
    m_error = error;
    m_status = Status::Failed;
    return false;
}

bool AssetWriter::startWriting() {
    if (m_status != Status::Unknown) {
        return false;
    }
    av_log_set_level(AV_LOG_FATAL); // failures come back as text
    const QString error = m_encoder->open(m_path);
    if (!error.isEmpty()) {
        return fail(error);
    }
    m_status = Status::Writing;
    return true;
}

void AssetWriter::startSession(double sourceTime) {
    if (m_status == Status::Writing && !m_sessionStarted) {
        m_encoder->sessionStart = sourceTime;
        m_sessionStarted = true;
    }
}

bool AssetWriter::append(const CaptureSampleBuffer& buffer) {
    if (m_status != Status::Writing || !m_sessionStarted) {
        return false;
    }
    if (buffer.presentationTime < m_encoder->sessionStart) {
        return true; // before the session: not part of the file
    }
    QString error;
    if (buffer.format.media == CaptureMediaType::Video) {
        if (!m_encoder->video || buffer.image.isNull()) {
            return true;
        }
        error = m_encoder->writeVideo(buffer.image, buffer.presentationTime);
    } else {
        if (!m_encoder->audio || buffer.format.channels != m_encoder->audio->ch_layout.nb_channels) {
            return true;
        }
        error = m_encoder->writeAudio(buffer.samples, buffer.presentationTime, false);
    }
    return error.isEmpty() || fail(error);
}

void AssetWriter::finishWriting() {
    if (m_status != Status::Writing) {
        return;
    }
    const QString error = m_encoder->finish();
    m_encoder.reset(); // closes the file
    m_encoder = std::make_unique<Encoder>();
    if (error.isEmpty()) {
        m_status = Status::Completed;
    } else {
        fail(error);
    }
}

void AssetWriter::cancelWriting() {
    if (m_status == Status::Completed || m_status == Status::Failed) {
        return;
    }
    m_encoder = std::make_unique<Encoder>();
    m_status = Status::Cancelled;
}

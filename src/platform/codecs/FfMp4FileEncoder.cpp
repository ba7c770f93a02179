/*
 * Writes one MPEG-4 file from pictures and float sound handed over piece by piece. open sets up
 * the encoders, their streams and the header; writeVideo and writeAudio then feed the encoders,
 * and drain moves finished packets into the file; finish empties the encoders and writes the
 * trailer. The calls have to come in that order, and a track may be written to only if open was
 * given its settings. Methods that can fail return an error text, with an empty string for
 * success, and the destructor releases what was built, even after a failed open.
 */
#include "FfMp4FileEncoder.h"

#include "FFmpegPointers.h"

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

namespace {

// One tick is 1/600 s, which common frame rates divide evenly: a frame lasts 25 ticks at 24 fps,
// 24 at 25 fps and 20 at 30 fps.
constexpr AVRational kVideoTimeBase{1, 600};

// The picture cut to the output's proportions about its centre (aspect fill), then scaled.
QImage aspectFill(const QImage& image, QSize size) {
    // Same size needs no drawing, but the pixel format still has to become the one writeVideo
    // tells the scaler to expect.
    if (image.size() == size) {
        return image.convertToFormat(QImage::Format_RGB32);
    }
    QImage out(size, QImage::Format_RGB32);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Expanding makes the picture cover the whole output, and the negative offset centres the
    // excess. A 1600x1200 picture for 1280x720 becomes 1280x960 and is drawn at y = (720 - 960) /
    // 2 = -120, so 120 rows fall away above and below.
    const QSizeF scaled = QSizeF(image.size()).scaled(QSizeF(size), Qt::KeepAspectRatioByExpanding);
    painter.drawImage(QRectF((size.width() - scaled.width()) / 2, (size.height() - scaled.height()) / 2,
                             scaled.width(), scaled.height()),
                      image);
    return out;
}

} // namespace

FfMp4FileEncoder::FfMp4FileEncoder() : m_packet(av_packet_alloc()) {}

// The pointers start as null and are filled step by step, so this works wherever open stopped. The
// file handle lives in m_format->pb and must be closed before the context holding it is freed.
FfMp4FileEncoder::~FfMp4FileEncoder() {
    avcodec_free_context(&m_video);
    avcodec_free_context(&m_audio);
    av_frame_free(&m_videoFrame);
    av_packet_free(&m_packet);
    sws_freeContext(m_scaler);
    if (m_fifo) {
        av_audio_fifo_free(m_fifo);
    }
    if (m_format) {
        if (m_opened) {
            avio_closep(&m_format->pb);
        }
        avformat_free_context(m_format);
    }
}

// Needs m_format and m_videoSettings, which open has set. The encoder is opened before its stream
// is described, because the stream's parameters are copied from the opened encoder, including the
// header data it generates.
QString FfMp4FileEncoder::openVideo() {
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) {
        return QStringLiteral("no H.264 encoder");
    }
    m_video = avcodec_alloc_context3(codec);
    m_video->width = m_videoSettings->size.width();
    m_video->height = m_videoSettings->size.height();
    m_video->pix_fmt = AV_PIX_FMT_YUV420P;
    m_video->time_base = kVideoTimeBase;
    m_video->framerate = {m_videoSettings->expectedSourceFrameRate, 1};
    m_video->bit_rate = m_videoSettings->averageBitRate;
    m_video->gop_size = m_videoSettings->maxKeyFrameInterval;
    // Without B-frames, which the baseline profile does not allow, packets leave the encoder in
    // display order.
    m_video->max_b_frames = 0;
    m_video->profile = FF_PROFILE_H264_BASELINE;
    av_opt_set(m_video->priv_data, "profile", "baseline", 0);
    av_opt_set(m_video->priv_data, "preset", "ultrafast", 0);
    // Such a container keeps the codec's parameter sets in its header rather than in the packets.
    // The encoder has to know this before avcodec_open2.
    if (m_format->oformat->flags & AVFMT_GLOBALHEADER) {
        m_video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    int code = avcodec_open2(m_video, codec, nullptr);
    if (code < 0) {
        return QStringLiteral("opening the picture encoder: ") + ffmpeg::errorText(code);
    }
    m_videoStream = avformat_new_stream(m_format, nullptr);
    avcodec_parameters_from_context(m_videoStream->codecpar, m_video);
    // Only a wish: writing the header may replace the stream's time base, which is why drain
    // converts the timestamps.
    m_videoStream->time_base = kVideoTimeBase;
    auto* matrix = reinterpret_cast<int32_t*>(
        av_stream_new_side_data(m_videoStream, AV_PKT_DATA_DISPLAYMATRIX, sizeof(int32_t) * 9));
    if (matrix) {
        // The same a b c d tx ty layout as the file's track header, in 16.16 fixed point.
        const auto fixed = [](double value) { return int32_t(std::lround(value * 65536.0)); };
        // Fixed point turns 1.0 into 65536, so a quarter turn with m11 = 0 and m12 = 1 starts with
        // 0 and 65536.
        matrix[0] = fixed(m_transform.m11());
        matrix[1] = fixed(m_transform.m12());
        matrix[2] = 0;
        matrix[3] = fixed(m_transform.m21());
        matrix[4] = fixed(m_transform.m22());
        matrix[5] = 0;
        matrix[6] = fixed(m_transform.dx());
        matrix[7] = fixed(m_transform.dy());
        // The third column uses 2.30 fixed point instead, where 1.0 is 1 << 30.
        matrix[8] = 1 << 30;
    }
    m_videoFrame = av_frame_alloc();
    m_videoFrame->format = m_video->pix_fmt;
    m_videoFrame->width = m_video->width;
    m_videoFrame->height = m_video->height;
    return av_frame_get_buffer(m_videoFrame, 0) < 0 ? QStringLiteral("allocating the picture") : QString();
}

// Follows the same order as openVideo: flags first, then the encoder, then the stream copied from
// it.
QString FfMp4FileEncoder::openAudio() {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec) {
        return QStringLiteral("no AAC encoder");
    }
    m_audio = avcodec_alloc_context3(codec);
    m_audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
    m_audio->sample_rate = m_audioSettings->sampleRate;
    av_channel_layout_default(&m_audio->ch_layout, m_audioSettings->channels);
    m_audio->bit_rate = m_audioSettings->bitRate;
    // One tick per sample, so encodeAudio can use plain sample counts as timestamps.
    m_audio->time_base = {1, m_audio->sample_rate};
    if (m_format->oformat->flags & AVFMT_GLOBALHEADER) {
        m_audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    const int code = avcodec_open2(m_audio, codec, nullptr);
    if (code < 0) {
        return QStringLiteral("opening the sound encoder: ") + ffmpeg::errorText(code);
    }
    m_audioStream = avformat_new_stream(m_format, nullptr);
    avcodec_parameters_from_context(m_audioStream->codecpar, m_audio);
    m_audioStream->time_base = m_audio->time_base;
    // Holds samples until a whole encoder frame is there. The size is a starting capacity, since
    // the FIFO grows when more is written.
    m_fifo = av_audio_fifo_alloc(m_audio->sample_fmt, m_audio->ch_layout.nb_channels, 4096);
    return {};
}

// Both streams must exist before the header is written, as it describes them. The output file is
// opened after the encoders, so a failure in setting those up does not touch the disk.
QString FfMp4FileEncoder::open(const QString& path,
                               const std::optional<AssetWriter::VideoSettings>& videoTrack,
                               const QTransform& turn,
                               const std::optional<AssetWriter::AudioSettings>& audioTrack) {
    av_log_set_level(AV_LOG_FATAL); // failures come back as text
    m_videoSettings = videoTrack;
    m_transform = turn;
    m_audioSettings = audioTrack;
    const QByteArray name = path.toUtf8();
    int code = avformat_alloc_output_context2(&m_format, nullptr, "mp4", name.constData());
    if (code < 0 || !m_format) {
        return QStringLiteral("creating the file: ") + ffmpeg::errorText(code);
    }
    if (!m_videoSettings && !m_audioSettings) {
        return QStringLiteral("no track to write");
    }
    QString error = m_videoSettings ? openVideo() : QString();
    if (error.isEmpty() && m_audioSettings) {
        error = openAudio();
    }
    if (!error.isEmpty()) {
        return error;
    }
    code = avio_open(&m_format->pb, name.constData(), AVIO_FLAG_WRITE);
    if (code < 0) {
        return QStringLiteral("opening the file: ") + ffmpeg::errorText(code);
    }
    // Tells the destructor that there is a file handle to close.
    m_opened = true;
    code = avformat_write_header(m_format, nullptr);
    return code < 0 ? QStringLiteral("writing the header: ") + ffmpeg::errorText(code) : QString();
}

// Takes every packet the encoder has ready and hands it to the muxer. EAGAIN means the encoder
// wants more input and EOF that it has been flushed; both are normal ends and give an empty
// string.
QString FfMp4FileEncoder::drain(AVCodecContext* context, AVStream* stream) {
    int code = 0;
    while ((code = avcodec_receive_packet(context, m_packet)) >= 0) {
        // From encoder ticks to the stream's: 20 ticks of 1/600 s would become 512 in a time base
        // of 1/15360.
        av_packet_rescale_ts(m_packet, context->time_base, stream->time_base);
        m_packet->stream_index = stream->index;
        // The muxer takes over the packet's data and leaves m_packet blank for the next round. It
        // may hold packets back to order the two tracks by time.
        code = av_interleaved_write_frame(m_format, m_packet);
        if (code < 0) {
            return QStringLiteral("writing the file: ") + ffmpeg::errorText(code);
        }
    }
    return code == AVERROR(EAGAIN) || code == AVERROR_EOF
               ? QString()
               : QStringLiteral("encoding: ") + ffmpeg::errorText(code);
}

QString FfMp4FileEncoder::writeVideo(const QImage& image, double seconds) {
    const QImage picture = aspectFill(image, {m_video->width, m_video->height});
    // The scaler is kept from call to call and rebuilt only when its parameters change.
    m_scaler =
        sws_getCachedContext(m_scaler, picture.width(), picture.height(), AV_PIX_FMT_RGB32, m_video->width,
                             m_video->height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    // The encoder may still refer to the buffer of the previous picture; this gives the frame a
    // new one in that case, so that picture is not overwritten.
    if (!m_scaler || av_frame_make_writable(m_videoFrame) < 0) {
        return QStringLiteral("converting the picture");
    }
    const uint8_t* planes[4] = {picture.constBits(), nullptr, nullptr, nullptr};
    const int strides[4] = {int(picture.bytesPerLine()), 0, 0, 0};
    sws_scale(m_scaler, planes, strides, 0, picture.height(), m_videoFrame->data, m_videoFrame->linesize);
    int64_t pts = std::llround(seconds * kVideoTimeBase.den);
    // Timestamps must grow. Pictures at 1.0 s and 1.0005 s both round to tick 600, so the second
    // is moved to 601.
    if (m_lastVideoPts != AV_NOPTS_VALUE && pts <= m_lastVideoPts) {
        pts = m_lastVideoPts + 1;
    }
    m_lastVideoPts = pts;
    m_videoFrame->pts = pts;
    const int code = avcodec_send_frame(m_video, m_videoFrame);
    if (code < 0) {
        return QStringLiteral("encoding the picture: ") + ffmpeg::errorText(code);
    }
    return drain(m_video, m_videoStream);
}

QString FfMp4FileEncoder::writeAudio(const std::vector<float>& samples, double seconds) {
    return encodeAudio(samples, seconds, false);
}

// Queues interleaved samples and encodes as many whole frames as the queue holds. With flush set
// the remainder goes out too, as a shorter last frame; finish uses this with no samples.
QString FfMp4FileEncoder::encodeAudio(const std::vector<float>& samples, double seconds, bool flush) {
    const int channels = m_audio->ch_layout.nb_channels;
    if (!samples.empty()) {
        // The first samples alone set the track's start, not below zero. Later timestamps follow
        // from the number of samples encoded, and their seconds argument is not read.
        if (m_audioPts == AV_NOPTS_VALUE) {
            m_audioPts = std::max<int64_t>(0, std::llround(seconds * m_audio->sample_rate));
        }
        // Samples per channel: 2048 floats in stereo give 1024.
        const int count = int(samples.size()) / channels;
        std::vector<std::vector<float>> planes(size_t(channels),
                                               std::vector<float>(static_cast<size_t>(count)));
        for (int i = 0; i < count; ++i) {
            for (int c = 0; c < channels; ++c) {
                // The encoder's format is planar, so the interleaved values are split into one
                // array per channel.
                planes[size_t(c)][size_t(i)] = samples[size_t(i * channels + c)];
            }
        }
        std::vector<void*> pointers;
        for (auto& plane : planes) {
            pointers.push_back(plane.data());
        }
        av_audio_fifo_write(m_fifo, pointers.data(), count);
    }
    // A frame size of zero means the encoder accepts any length, so a fixed one is chosen.
    const int frameSize = m_audio->frame_size > 0 ? m_audio->frame_size : 1024;
    // With frames of 1024, 3000 queued samples give two frames and 952 wait for the next call or
    // the flush.
    while (av_audio_fifo_size(m_fifo) >= frameSize || (flush && av_audio_fifo_size(m_fifo) > 0)) {
        const int count = std::min(frameSize, av_audio_fifo_size(m_fifo));
        AVFrame* frame = av_frame_alloc();
        frame->nb_samples = count;
        frame->format = m_audio->sample_fmt;
        frame->sample_rate = m_audio->sample_rate;
        av_channel_layout_copy(&frame->ch_layout, &m_audio->ch_layout);
        if (av_frame_get_buffer(frame, 0) < 0) {
            av_frame_free(&frame);
            return QStringLiteral("allocating sound");
        }
        av_audio_fifo_read(m_fifo, reinterpret_cast<void**>(frame->data), count);
        frame->pts = m_audioPts;
        m_audioPts += count;
        const int code = avcodec_send_frame(m_audio, frame);
        // The encoder keeps its own reference to the data, so the frame can be freed whether or
        // not it was accepted.
        av_frame_free(&frame);
        if (code < 0) {
            return QStringLiteral("encoding the sound: ") + ffmpeg::errorText(code);
        }
        const QString error = drain(m_audio, m_audioStream);
        if (!error.isEmpty()) {
            return error;
        }
    }
    return {};
}

// Packets still held by the encoders must reach the muxer before the trailer, which completes the
// file's index. After an error no trailer is written.
QString FfMp4FileEncoder::finish() {
    QString error;
    if (m_video) {
        avcodec_send_frame(m_video, nullptr);
        error = drain(m_video, m_videoStream);
    }
    // A sound track that never received samples has no start time and nothing queued, so it is
    // passed over.
    if (error.isEmpty() && m_audio && m_audioPts != AV_NOPTS_VALUE) {
        error = encodeAudio({}, 0, true);
        if (error.isEmpty()) {
            avcodec_send_frame(m_audio, nullptr);
            error = drain(m_audio, m_audioStream);
        }
    }
    if (error.isEmpty()) {
        const int code = av_write_trailer(m_format);
        if (code < 0) {
            error = QStringLiteral("finishing the file: ") + ffmpeg::errorText(code);
        }
    }
    return error;
}

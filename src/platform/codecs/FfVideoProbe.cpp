/*
 * Reads a video's size, orientation and length, or decodes a single still picture from it. Both
 * entry points open the file anew through openInput, so they share no state. videoInfo looks at
 * stream and container data without decoding frames itself, while posterFrame decodes from the
 * beginning until it reaches the wanted time. Failures give an empty optional or a null image.
 */
#include "FfVideoProbe.h"

#include "FFmpegPointers.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <memory>

namespace {
using ffmpeg::CodecFree;
using ffmpeg::FrameFree;
using ffmpeg::InputClose;
using ffmpeg::PacketFree;

using Input = std::unique_ptr<AVFormatContext, InputClose>;

// Null covers both a file that cannot be opened and one whose streams cannot be read; in the
// second case the smart pointer closes the file.
Input openInput(const QString& path) {
    AVFormatContext* raw = nullptr;
    const QByteArray name = path.toUtf8();
    if (avformat_open_input(&raw, name.constData(), nullptr, nullptr) < 0) {
        return nullptr;
    }
    Input input(raw);
    if (avformat_find_stream_info(input.get(), nullptr) < 0) {
        return nullptr;
    }
    return input;
}

// Converts the pixel format at unchanged size; the result owns its pixels, so the frame can be
// reused afterwards. Null when no converter exists for the frame's format.
QImage toImage(const AVFrame* frame) {
    SwsContext* scaler =
        sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), frame->width,
                       frame->height, AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (scaler == nullptr) {
        return {};
    }
    QImage image(frame->width, frame->height, QImage::Format_RGB32);
    uint8_t* planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    int strides[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
    sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
    sws_freeContext(scaler);
    return image;
}

} // namespace

std::optional<MediaProbe::VideoInfo> FfVideoProbe::videoInfo(const QString& path) {
    Input input = openInput(path);
    if (!input) {
        return std::nullopt;
    }
    const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0) {
        return std::nullopt;
    }
    const AVStream* stream = input->streams[index];
    MediaProbe::VideoInfo info;
    // The stored size, before any turn; the turn is reported separately in preferredTransform.
    info.size = QSize(stream->codecpar->width, stream->codecpar->height);
    if (const auto* matrix = reinterpret_cast<const int32_t*>(
            av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr))) {
        // Undoes 16.16 fixed point: 65536 becomes 1.0 and -65536 becomes -1.0. The matrix's third
        // column is left out, as an affine transform has no use for it.
        const auto real = [](int32_t fixed) { return double(fixed) / 65536.0; };
        info.preferredTransform = QTransform(real(matrix[0]), real(matrix[1]), real(matrix[3]),
                                             real(matrix[4]), real(matrix[6]), real(matrix[7]));
    }
    // The container counts in microseconds, so 12500000 is 12.5 s, while a stream counts in its
    // own time base. If neither length is known, seconds keeps its initial value.
    if (input->duration != AV_NOPTS_VALUE && input->duration > 0) {
        info.seconds = static_cast<double>(input->duration) / AV_TIME_BASE;
    } else if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
        info.seconds = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    }
    return info;
}

// Gives the first frame at or after atSeconds, or the last one decoded if the video ends earlier.
// At 25 fps and 1.0 s, the frame at 0.96 s is passed over and the one at 1.0 s returned.
QImage FfVideoProbe::posterFrame(const QString& path, double atSeconds, qint64 maxPixels) {
    Input input = openInput(path);
    if (!input) {
        return {};
    }
    const AVCodec* codec = nullptr;
    const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (index < 0 || codec == nullptr) {
        return {};
    }
    AVStream* stream = input->streams[index];
    // Checked before a decoder is created. The product is formed in 64 bits so that large sides
    // cannot overflow it; a limit of zero or less turns the check off.
    if (maxPixels > 0 && qint64(stream->codecpar->width) * qint64(stream->codecpar->height) > maxPixels) {
        return {};
    }
    std::unique_ptr<AVCodecContext, CodecFree> decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0) {
        return {};
    }
    if (maxPixels > 0) {
        // The stream's header may understate what its frames say; the decoder refuses those too.
        decoder->max_pixels = maxPixels;
    }
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0) {
        return {};
    }
    const double timeBase = av_q2d(stream->time_base);
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    QImage last;
    // True ends the search. A frame without a timestamp ends it too, since it cannot be compared
    // with the wanted time.
    auto takeFrames = [&]() -> bool {
        while (avcodec_receive_frame(decoder.get(), frame.get()) == 0) {
            // Converted before its time is tested, so there is a picture to fall back on when the
            // video is too short.
            last = toImage(frame.get());
            const int64_t pts = frame->best_effort_timestamp;
            if (pts == AV_NOPTS_VALUE || static_cast<double>(pts) * timeBase >= atSeconds) {
                return true;
            }
        }
        return false;
    };
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        const bool ours = packet->stream_index == index;
        if (ours && avcodec_send_packet(decoder.get(), packet.get()) >= 0 && takeFrames()) {
            av_packet_unref(packet.get());
            return last;
        }
        av_packet_unref(packet.get());
    }
    // Decoders hold frames back for reordering. Without this flush a very short video might give
    // no picture at all.
    avcodec_send_packet(decoder.get(), nullptr);
    takeFrames();
    return last;
}

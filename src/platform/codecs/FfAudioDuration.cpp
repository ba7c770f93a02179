/*
 * Measures a file's best audio stream by reading its packets and using their timestamps and
 * durations, without decoding them or relying on the duration the header states. Each way of
 * failing, from a file that cannot be opened to a stream without usable times, gives an empty
 * optional.
 */
#include "FfAudioDuration.h"

#include "FFmpegPointers.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <memory>

namespace {
using ffmpeg::InputClose;
using ffmpeg::PacketFree;

} // namespace

std::optional<double> FfAudioDuration::secondsOfFile(const QString& path) {
    av_log_set_level(AV_LOG_FATAL); // an unreadable file is an answer, not console noise
    AVFormatContext* opened = nullptr;
    if (avformat_open_input(&opened, path.toUtf8().constData(), nullptr, nullptr) < 0) {
        return std::nullopt;
    }
    const std::unique_ptr<AVFormatContext, InputClose> input(opened);
    if (avformat_find_stream_info(input.get(), nullptr) < 0) {
        return std::nullopt;
    }
    const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0) {
        return std::nullopt;
    }
    const AVStream* stream = input->streams[index];
    const std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    int64_t start = AV_NOPTS_VALUE;
    int64_t end = AV_NOPTS_VALUE;
    int64_t summed = 0;
    bool sawPacket = false;
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == index) {
            sawPacket = true;
            summed += std::max<int64_t>(packet->duration, 0);
            if (packet->pts != AV_NOPTS_VALUE) {
                // Packets need not come in timestamp order, so the smallest start and the largest
                // end are kept instead of the first and last.
                start = start == AV_NOPTS_VALUE ? packet->pts : std::min(start, packet->pts);
                const int64_t packetEnd = packet->pts + std::max<int64_t>(packet->duration, 0);
                end = end == AV_NOPTS_VALUE ? packetEnd : std::max(end, packetEnd);
            }
        }
        av_packet_unref(packet.get());
    }
    // An audio stream that is declared but has no packets has no length to report.
    if (!sawPacket) {
        return std::nullopt;
    }
    // The span of the timestamps counts gaps; the sum of durations serves streams without them.
    const int64_t ticks = end != AV_NOPTS_VALUE && end > start ? end - start : summed;
    if (ticks <= 0) {
        return std::nullopt;
    }
    // Ticks become seconds through the stream's own unit: 441000 ticks of 1/44100 s are 10 s.
    return double(ticks) * av_q2d(stream->time_base);
}

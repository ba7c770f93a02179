/*
 * Turns the best audio stream of a media file into interleaved 16-bit PCM. Packets are read one by
 * one, decoded into frames, and each frame goes through a resampler to the wanted rate and channel
 * count before its bytes are appended to the caller's array. At the end the decoder is flushed
 * before the resampler, because the decoder's last frames still have to pass through it.
 */
#include "FfAudioDecoder.h"

#include "FFmpegPointers.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <memory>

namespace {
using ffmpeg::CodecFree;
using ffmpeg::FrameFree;
using ffmpeg::InputClose;
using ffmpeg::PacketFree;

struct ResamplerFree {
    void operator()(SwrContext* context) const { swr_free(&context); }
};

} // namespace

bool FfAudioDecoder::decodeAll(const char* inputPath, int sampleRate, int channels, QByteArray& pcm) {
    av_log_set_level(AV_LOG_FATAL);
    AVFormatContext* opened = nullptr;
    if (avformat_open_input(&opened, inputPath, nullptr, nullptr) < 0) {
        return false;
    }
    // Ownership starts after the open succeeds; on failure avformat_open_input frees the context
    // itself.
    const std::unique_ptr<AVFormatContext, InputClose> input(opened);
    if (avformat_find_stream_info(input.get(), nullptr) < 0) {
        return false;
    }
    const AVCodec* codec = nullptr;
    const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (index < 0 || !codec) {
        return false;
    }
    const std::unique_ptr<AVCodecContext, CodecFree> decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), input->streams[index]->codecpar) < 0 ||
        avcodec_open2(decoder.get(), codec, nullptr) < 0) {
        return false;
    }
    AVChannelLayout outLayout;
    av_channel_layout_default(&outLayout, channels);
    SwrContext* made = nullptr;
    if (swr_alloc_set_opts2(&made, &outLayout, AV_SAMPLE_FMT_S16, sampleRate, &decoder->ch_layout,
                            decoder->sample_fmt, decoder->sample_rate, 0, nullptr) < 0 ||
        swr_init(made) < 0) {
        swr_free(&made);
        return false;
    }
    const std::unique_ptr<SwrContext, ResamplerFree> resampler(made);
    const std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    const std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    bool decodedAny = false;
    auto convert = [&](const uint8_t** in, int inCount) {
        // An upper bound that also counts samples the resampler still holds from earlier calls.
        const int capacity = swr_get_out_samples(resampler.get(), inCount);
        if (capacity <= 0) {
            return;
        }
        // Two bytes per sample and channel: 1024 stereo samples need 1024 * 2 * 2 = 4096 bytes.
        QByteArray out(qsizetype(capacity) * channels * 2, Qt::Uninitialized);
        auto* data = reinterpret_cast<uint8_t*>(out.data());
        const int converted = swr_convert(resampler.get(), &data, capacity, in, inCount);
        if (converted > 0) {
            pcm.append(out.constData(), qsizetype(converted) * channels * 2);
        }
    };
    auto receive = [&] {
        // One packet may give no frame or several; emptying the decoder here also lets it accept
        // the next packet.
        while (avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
            decodedAny = true;
            convert(const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
            av_frame_unref(frame.get());
        }
    };
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        // A packet the decoder refuses is skipped, so local damage does not end the whole
        // decoding.
        if (packet->stream_index == index && avcodec_send_packet(decoder.get(), packet.get()) >= 0) {
            receive();
        }
        av_packet_unref(packet.get());
    }
    // The null packet makes the decoder give out the frames it was holding back.
    avcodec_send_packet(decoder.get(), nullptr);
    receive();
    convert(nullptr, 0);
    return decodedAny;
}

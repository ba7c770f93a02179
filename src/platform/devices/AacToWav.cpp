#include "AacToWav.h"

#include "FFmpegPointers.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <QFile>
#include <QSaveFile>
#include <QtEndian>

#include <memory>

namespace {
using ffmpeg::CodecFree;
using ffmpeg::FrameFree;
using ffmpeg::InputClose;
using ffmpeg::PacketFree;

struct ResamplerFree {
    void operator()(SwrContext* context) const { swr_free(&context); }
};

void appendLe32(QByteArray& bytes, quint32 value) {
    const quint32 le = qToLittleEndian(value);
    bytes.append(reinterpret_cast<const char*>(&le), 4);
}
void appendLe16(QByteArray& bytes, quint16 value) {
    const quint16 le = qToLittleEndian(value);
    bytes.append(reinterpret_cast<const char*>(&le), 2);
}

QByteArray wavHeader(qsizetype dataSize, int sampleRate, int channels) {
    QByteArray header("RIFF");
    appendLe32(header, quint32(36 + dataSize));
    header.append("WAVEfmt ");
    appendLe32(header, 16);
    appendLe16(header, 1);
    appendLe16(header, quint16(channels));
    appendLe32(header, quint32(sampleRate));
    appendLe32(header, quint32(sampleRate * channels * 2));
    appendLe16(header, quint16(channels * 2));
    appendLe16(header, 16);
    header.append("data");
    appendLe32(header, quint32(dataSize));
    return header;
}

// Decodes the whole file into interleaved 16-bit samples; false when nothing decodes.
bool decodeAll(const char* inputPath, int sampleRate, int channels, QByteArray& pcm) {
    av_log_set_level(AV_LOG_FATAL);
    AVFormatContext* opened = nullptr;
    if (avformat_open_input(&opened, inputPath, nullptr, nullptr) < 0) {
        return false;
    }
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
        const int capacity = swr_get_out_samples(resampler.get(), inCount);
        if (capacity <= 0) {
            return;
        }
        QByteArray out(qsizetype(capacity) * channels * 2, Qt::Uninitialized);
        auto* data = reinterpret_cast<uint8_t*>(out.data());
        const int converted = swr_convert(resampler.get(), &data, capacity, in, inCount);
        if (converted > 0) {
            pcm.append(out.constData(), qsizetype(converted) * channels * 2);
        }
    };
    auto receive = [&] {
        while (avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
            decodedAny = true;
            convert(const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
            av_frame_unref(frame.get());
        }
    };
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == index && avcodec_send_packet(decoder.get(), packet.get()) >= 0) {
            receive();
        }
        av_packet_unref(packet.get());
    }
    avcodec_send_packet(decoder.get(), nullptr);
    receive();
    convert(nullptr, 0);
    return decodedAny;
}

} // namespace

int aac_to_wav(const char* inputPath, const char* outputPath, int sampleRate, int channels) {
    if (!inputPath || !outputPath || sampleRate <= 0 || channels < 1 || channels > 2) {
        return -1;
    }
    QByteArray pcm;
    if (!decodeAll(inputPath, sampleRate, channels, pcm)) {
        return -2;
    }
    QSaveFile output(QString::fromUtf8(outputPath));
    if (!output.open(QIODevice::WriteOnly)) {
        return -3;
    }
    output.write(wavHeader(pcm.size(), sampleRate, channels));
    output.write(pcm);
    return output.commit() ? 0 : -3;
}

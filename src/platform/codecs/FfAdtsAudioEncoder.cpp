/*
 * Encodes mono 16-bit samples to AAC and writes them to an ADTS file through FFmpeg. write scales
 * the samples and collects them in m_pending, encodeFrame takes a frame's worth from the front,
 * and drain moves finished packets to the file. open comes first; close encodes the remainder,
 * flushes the encoder and writes the trailer, and the destructor calls it too.
 */
#include "FfAdtsAudioEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <cstring>

FfAdtsAudioEncoder::~FfAdtsAudioEncoder() {
    close();
}

bool FfAdtsAudioEncoder::open(const QString& path, int sampleRate) {
    // Finishes any file still open, so one object can write several in turn.
    close();
    // This level holds for FFmpeg in the whole process, not just this encoder.
    av_log_set_level(AV_LOG_FATAL);
    const QByteArray file = path.toUtf8();
    if (avformat_alloc_output_context2(&m_output, nullptr, "adts", file.constData()) < 0 || !m_output) {
        m_output = nullptr;
        return false;
    }
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    // The stream belongs to m_output and is freed with it.
    AVStream* stream = codec ? avformat_new_stream(m_output, nullptr) : nullptr;
    m_encoder = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!stream || !m_encoder) {
        release();
        return false;
    }
    // Planar float keeps each channel in its own plane; with one channel, encodeFrame fills
    // data[0] alone.
    m_encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
    m_encoder->sample_rate = sampleRate;
    m_encoder->bit_rate = 32000;
    av_channel_layout_default(&m_encoder->ch_layout, 1);
    // One tick is one sample, so timestamps are plain sample counts.
    m_encoder->time_base = AVRational{1, sampleRate};
    if (avcodec_open2(m_encoder, codec, nullptr) < 0 ||
        avcodec_parameters_from_context(stream->codecpar, m_encoder) < 0) {
        release();
        return false;
    }
    stream->time_base = m_encoder->time_base;
    // Opened only once the encoder is ready, so an earlier failure leaves a file at this path
    // untouched.
    if (avio_open(&m_output->pb, file.constData(), AVIO_FLAG_WRITE) < 0) {
        release();
        return false;
    }
    if (avformat_write_header(m_output, nullptr) < 0) {
        release();
        return false;
    }
    m_frame = av_frame_alloc();
    m_packet = av_packet_alloc();
    m_nextPts = 0;
    m_pending.clear();
    return m_frame && m_packet;
}

bool FfAdtsAudioEncoder::write(const std::vector<int16_t>& samples) {
    if (!m_output) {
        return false;
    }
    for (const int16_t sample : samples) {
        // Maps -32768 to -1.0 and 16384 to 0.5; 32767 ends just below 1.0.
        m_pending.push_back(float(sample) / 32768.0f);
    }
    const int frameSize = m_encoder->frame_size > 0 ? m_encoder->frame_size : 1024;
    // With frames of 1024, 2500 waiting samples give two frames and leave 452 for the next write
    // or for close.
    while (int(m_pending.size()) >= frameSize) {
        if (!encodeFrame(frameSize)) {
            return false;
        }
    }
    return true;
}

// m_pending must hold at least count samples.
bool FfAdtsAudioEncoder::encodeFrame(int count) {
    // The encoder may still hold the last frame's buffer, so each frame lets go of it and gets a
    // new one.
    av_frame_unref(m_frame);
    m_frame->nb_samples = count;
    m_frame->format = m_encoder->sample_fmt;
    m_frame->sample_rate = m_encoder->sample_rate;
    av_channel_layout_copy(&m_frame->ch_layout, &m_encoder->ch_layout);
    if (av_frame_get_buffer(m_frame, 0) < 0) {
        return false;
    }
    std::memcpy(m_frame->data[0], m_pending.data(), size_t(count) * sizeof(float));
    m_pending.erase(m_pending.begin(), m_pending.begin() + count);
    m_frame->pts = m_nextPts;
    m_nextPts += count;
    if (avcodec_send_frame(m_encoder, m_frame) < 0) {
        return false;
    }
    return drain(false);
}

bool FfAdtsAudioEncoder::drain(bool flushing) {
    while (true) {
        const int code = avcodec_receive_packet(m_encoder, m_packet);
        // The encoder wants more input, or is fully flushed; either way nothing is left to fetch,
        // so one loop serves both cases.
        if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) {
            return true;
        }
        if (code < 0) {
            return false;
        }
        m_packet->stream_index = 0;
        av_packet_rescale_ts(m_packet, m_encoder->time_base, m_output->streams[0]->time_base);
        // Takes over the packet's data and leaves m_packet blank for the next round.
        if (av_interleaved_write_frame(m_output, m_packet) < 0) {
            return false;
        }
        Q_UNUSED(flushing)
    }
}

bool FfAdtsAudioEncoder::close() {
    if (!m_output) {
        return false;
    }
    bool ok = true;
    // The last frame may be short, such as the 452 samples left over above.
    if (m_frame && !m_pending.empty()) {
        ok = encodeFrame(int(m_pending.size()));
    }
    // A null frame marks the end of input and makes the encoder give up the packets it still
    // holds.
    if (m_encoder && avcodec_send_frame(m_encoder, nullptr) >= 0) {
        ok = drain(true) && ok;
    }
    // The call stands before the "&&", so the trailer is written even after an earlier failure,
    // which ok still reports.
    ok = av_write_trailer(m_output) >= 0 && ok;
    release();
    return ok;
}

// Works at whatever stage open failed: FFmpeg's free calls accept null and reset the pointers. The
// file is closed first, because its handle lives in the context freed next.
void FfAdtsAudioEncoder::release() {
    if (m_output) {
        if (m_output->pb) {
            avio_closep(&m_output->pb);
        }
        avformat_free_context(m_output);
        m_output = nullptr;
    }
    avcodec_free_context(&m_encoder);
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
    m_pending.clear();
}

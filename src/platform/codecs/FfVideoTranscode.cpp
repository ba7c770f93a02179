/*
 * Re-encodes a video file as H.264 picture and AAC sound in an MPEG-4 file. Run's steps go in a
 * fixed order: source, encoder settings, output, then a loop that sends each source packet to its
 * decoder. Decoded pictures are scaled and encoded at once; decoded sound is resampled and
 * collected in a FIFO until it fills an encoder frame. Both paths meet in writePackets, which
 * hands the results to the muxer. Errors travel upwards as text, an empty string meaning success,
 * and the first one stops the run.
 */
#include "FfVideoTranscode.h"

#include "FFmpegPointers.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <memory>

namespace {
using ffmpeg::CodecFree;
using ffmpeg::FrameFree;
using ffmpeg::PacketFree;

using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;

// One run of the transcoder; owns every FFmpeg object and frees it in the destructor.
class Run {
public:
    // The paths are kept as strings of their own because FFmpeg is given plain character pointers
    // to them in later steps.
    Run(const QString& source, const QString& output, const VideoTranscoder::Options& options,
        const std::function<QSize(QSize)>& outputSize)
        : m_source(source.toStdString()), m_output(output.toStdString()), m_options(options),
          m_outputSize(outputSize) {}
    ~Run();

    QString execute();

private:
    QString openInput();
    QString openVideo();
    QString openAudio();
    QString openOutput();
    QString pump();
    QString decodeVideo(const AVPacket* packet);
    QString decodeAudio(const AVPacket* packet);
    QString encodeVideo(AVFrame* frame);
    QString pushAudio(const AVFrame* frame);
    QString encodeAudio(AVFrame* frame);
    QString drainAudio(bool flush);
    QString writePackets(AVCodecContext* encoder, AVStream* stream);
    // The flag is optional; without one the run cannot be cancelled.
    [[nodiscard]] bool cancelled() const { return m_options.cancelled && m_options.cancelled->load(); }

    std::string m_source;
    std::string m_output;
    VideoTranscoder::Options m_options;
    std::function<QSize(QSize)> m_outputSize;
    AVFormatContext* m_input = nullptr;
    AVFormatContext* m_out = nullptr;
    bool m_outputOpened = false;
    // Packet indices start at zero, so -1 matches no packet: a missing or dropped sound track is
    // ignored by pump.
    int m_videoIndex = -1;
    int m_audioIndex = -1;
    CodecContextPtr m_videoDecoder;
    CodecContextPtr m_videoEncoder;
    CodecContextPtr m_audioDecoder;
    CodecContextPtr m_audioEncoder;
    AVStream* m_videoOut = nullptr;
    AVStream* m_audioOut = nullptr;
    SwsContext* m_scaler = nullptr;
    SwrContext* m_resampler = nullptr;
    AVAudioFifo* m_fifo = nullptr;
    // Shared by both decoding paths, which take turns and release the frame's data before the next
    // one is received.
    FramePtr m_decoded{av_frame_alloc()};
    // The one output picture, given its size in openOutput and filled again for each frame.
    FramePtr m_scaled{av_frame_alloc()};
    PacketPtr m_packet{av_packet_alloc()};
    // Sound samples sent to the encoder so far, which is also the timestamp of the next sound
    // frame.
    int64_t m_audioSamples = 0;
    int64_t m_lastVideoPts = AV_NOPTS_VALUE;
};

// Works after a failure at any step, since what was not reached is still null. The output's file
// handle is closed before the context that holds it; the smart pointers release the codecs, frames
// and packet after this body.
Run::~Run() {
    sws_freeContext(m_scaler);
    swr_free(&m_resampler);
    if (m_fifo) {
        av_audio_fifo_free(m_fifo);
    }
    if (m_out) {
        if (m_outputOpened) {
            avio_closep(&m_out->pb);
        }
        avformat_free_context(m_out);
    }
    avformat_close_input(&m_input);
}

// Each step relies on what the earlier ones stored, so the list's order matters. The trailer is
// written only when all steps succeeded, because by then the encoders have been emptied.
QString Run::execute() {
    for (auto step : {&Run::openInput, &Run::openVideo, &Run::openAudio, &Run::openOutput, &Run::pump}) {
        const QString error = (this->*step)();
        if (!error.isEmpty()) {
            return error;
        }
    }
    const int code = av_write_trailer(m_out);
    return code < 0 ? QStringLiteral("finishing the file: ") + ffmpeg::errorText(code) : QString();
}

// A picture stream is required and sound is optional, so only a missing picture is an error.
QString Run::openInput() {
    int code = avformat_open_input(&m_input, m_source.c_str(), nullptr, nullptr);
    if (code < 0) {
        return QStringLiteral("opening the source: ") + ffmpeg::errorText(code);
    }
    code = avformat_find_stream_info(m_input, nullptr);
    if (code < 0) {
        return QStringLiteral("reading the source: ") + ffmpeg::errorText(code);
    }
    m_videoIndex = av_find_best_stream(m_input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    m_audioIndex = av_find_best_stream(m_input, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    return m_videoIndex < 0 ? QStringLiteral("the source has no picture") : QString();
}

// Returns null with a text in error, or an opened decoder with error left alone.
CodecContextPtr openDecoder(const AVStream* stream, QString* error) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) {
        *error = QStringLiteral("no decoder for the source");
        return nullptr;
    }
    CodecContextPtr context(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(context.get(), stream->codecpar);
    // Tells the decoder the unit of the packets' timestamps, which it needs when it has to adjust
    // them, as when trimming sound.
    context->pkt_timebase = stream->time_base;
    const int code = avcodec_open2(context.get(), codec, nullptr);
    if (code < 0) {
        *error = QStringLiteral("opening the decoder: ") + ffmpeg::errorText(code);
        return nullptr;
    }
    return context;
}

// Opens the decoder but only configures the encoder. openOutput opens that later, because the
// container decides on a flag that has to be set first.
QString Run::openVideo() {
    const AVStream* stream = m_input->streams[m_videoIndex];
    QString error;
    m_videoDecoder = openDecoder(stream, &error);
    if (!m_videoDecoder) {
        return error;
    }
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) {
        codec = avcodec_find_encoder(AV_CODEC_ID_H264);
    }
    if (!codec) {
        return QStringLiteral("no H.264 encoder");
    }
    m_videoEncoder.reset(avcodec_alloc_context3(codec));
    // The callback receives the decoder's picture size, before any turn by the display matrix, and
    // its answer becomes the encoded size.
    const QSize size = m_outputSize({m_videoDecoder->width, m_videoDecoder->height});
    m_videoEncoder->width = size.width();
    m_videoEncoder->height = size.height();
    m_videoEncoder->pix_fmt = AV_PIX_FMT_YUV420P;
    // Files without a usable frame rate are treated as 30 fps.
    AVRational rate = av_guess_frame_rate(m_input, const_cast<AVStream*>(stream), nullptr);
    if (rate.num <= 0 || rate.den <= 0) {
        rate = {30, 1};
    }
    m_videoEncoder->framerate = rate;
    // Sharing the source's time base lets decodeVideo pass timestamps on without converting them.
    m_videoEncoder->time_base = stream->time_base;
    m_videoEncoder->sample_aspect_ratio = {1, 1};
    // These options belong to libx264. If the fallback encoder does not know them, the calls
    // return errors that are ignored and its defaults stay.
    av_opt_set(m_videoEncoder->priv_data, "preset", "veryfast", 0);
    av_opt_set(m_videoEncoder->priv_data, "crf", "23", 0);
    return {};
}

// Like openVideo, leaves the encoder configured but unopened. A source without sound is no error,
// and m_audioEncoder then stays null, which the later steps test.
QString Run::openAudio() {
    if (m_audioIndex < 0) {
        return {};
    }
    QString error;
    m_audioDecoder = openDecoder(m_input->streams[m_audioIndex], &error);
    if (!m_audioDecoder) {
        m_audioIndex = -1; // a broken sound track is dropped, the picture still goes out
        return {};
    }
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec) {
        return QStringLiteral("no AAC encoder");
    }
    m_audioEncoder.reset(avcodec_alloc_context3(codec));
    m_audioEncoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
    m_audioEncoder->sample_rate = m_audioDecoder->sample_rate > 0 ? m_audioDecoder->sample_rate : 44100;
    // Sound goes out as mono or stereo: six channels are mixed down to two, and a count of zero is
    // raised to one.
    const int channels = std::clamp(m_audioDecoder->ch_layout.nb_channels, 1, 2);
    av_channel_layout_default(&m_audioEncoder->ch_layout, channels);
    m_audioEncoder->bit_rate = 128000;
    // One tick per sample, matching the count in m_audioSamples.
    m_audioEncoder->time_base = {1, m_audioEncoder->sample_rate};
    return {};
}

// The order is binding: the container is made first to learn its flags, the encoders are opened
// before their streams are described, and the header comes last because it records the streams and
// their display matrix.
QString Run::openOutput() {
    int code = avformat_alloc_output_context2(&m_out, nullptr, "mp4", m_output.c_str());
    if (code < 0 || !m_out) {
        return QStringLiteral("creating the output: ") + ffmpeg::errorText(code);
    }
    const bool globalHeader = (m_out->oformat->flags & AVFMT_GLOBALHEADER) != 0;
    for (AVCodecContext* encoder : {m_videoEncoder.get(), m_audioEncoder.get()}) {
        // Null when the source has no usable sound.
        if (!encoder) {
            continue;
        }
        if (globalHeader) {
            encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        }
        // The codec was stored in the context when openVideo or openAudio allocated it.
        code = avcodec_open2(encoder, encoder->codec, nullptr);
        if (code < 0) {
            return QStringLiteral("opening the encoder: ") + ffmpeg::errorText(code);
        }
        AVStream* stream = avformat_new_stream(m_out, nullptr);
        avcodec_parameters_from_context(stream->codecpar, encoder);
        stream->time_base = encoder->time_base;
        (encoder == m_videoEncoder.get() ? m_videoOut : m_audioOut) = stream;
    }
    // A turned clip stays turned: the display matrix goes with the picture.
    size_t matrixSize = 0;
    if (const uint8_t* matrix =
            av_stream_get_side_data(m_input->streams[m_videoIndex], AV_PKT_DATA_DISPLAYMATRIX, &matrixSize)) {
        // The new block belongs to the output stream, so the bytes are copied rather than shared
        // with the source.
        if (uint8_t* copy = av_stream_new_side_data(m_videoOut, AV_PKT_DATA_DISPLAYMATRIX, matrixSize)) {
            std::copy(matrix, matrix + matrixSize, copy);
        }
    }
    if (m_audioEncoder) {
        // Output settings come first in this call, then those of the source's decoder.
        code = swr_alloc_set_opts2(&m_resampler, &m_audioEncoder->ch_layout, m_audioEncoder->sample_fmt,
                                   m_audioEncoder->sample_rate, &m_audioDecoder->ch_layout,
                                   m_audioDecoder->sample_fmt, m_audioDecoder->sample_rate, 0, nullptr);
        if (code < 0 || swr_init(m_resampler) < 0) {
            return QStringLiteral("setting up the sound conversion");
        }
        // Decoded frames and encoder frames differ in length, and the FIFO evens this out. It
        // starts at this capacity and grows when needed.
        m_fifo = av_audio_fifo_alloc(m_audioEncoder->sample_fmt, m_audioEncoder->ch_layout.nb_channels, 1024);
    }
    m_scaled->format = m_videoEncoder->pix_fmt;
    m_scaled->width = m_videoEncoder->width;
    m_scaled->height = m_videoEncoder->height;
    if (av_frame_get_buffer(m_scaled.get(), 0) < 0) {
        return QStringLiteral("allocating the picture");
    }
    code = avio_open(&m_out->pb, m_output.c_str(), AVIO_FLAG_WRITE);
    if (code < 0) {
        return QStringLiteral("opening the output file: ") + ffmpeg::errorText(code);
    }
    m_outputOpened = true;
    AVDictionary* muxerOptions = nullptr;
    // Moves the file's index to the front once writing is done, so playback can start before the
    // whole file has arrived.
    if (m_options.fastStart) {
        av_dict_set(&muxerOptions, "movflags", "+faststart", 0);
    }
    code = avformat_write_header(m_out, &muxerOptions);
    // The call above leaves the options it did not use in the dictionary, so it has to be freed on
    // success and failure alike.
    av_dict_free(&muxerOptions);
    return code < 0 ? QStringLiteral("writing the header: ") + ffmpeg::errorText(code) : QString();
}

// The main loop, followed by the flush. Packets of streams other than the chosen two are read and
// dropped.
QString Run::pump() {
    while (av_read_frame(m_input, m_packet.get()) >= 0) {
        // Looked at once per source packet, so a request takes effect after the current packet's
        // work at the latest; it is not looked at during the flush.
        if (cancelled()) {
            av_packet_unref(m_packet.get());
            return QStringLiteral("cancelled");
        }
        QString error;
        if (m_packet->stream_index == m_videoIndex) {
            error = decodeVideo(m_packet.get());
        } else if (m_packet->stream_index == m_audioIndex) {
            error = decodeAudio(m_packet.get());
        }
        av_packet_unref(m_packet.get());
        if (!error.isEmpty()) {
            return error;
        }
    }
    // Flushing follows the data's path: the decoder's remaining pictures must reach the encoder
    // before it is told that no more will come.
    QString error = decodeVideo(nullptr);
    if (error.isEmpty()) {
        error = encodeVideo(nullptr);
    }
    if (error.isEmpty() && m_audioEncoder) {
        // Same order for sound, with the FIFO in between: its incomplete last frame must be
        // encoded before the encoder is closed off.
        error = decodeAudio(nullptr);
        if (error.isEmpty()) {
            error = drainAudio(true);
        }
        if (error.isEmpty()) {
            error = encodeAudio(nullptr);
        }
    }
    return error;
}

// Decodes one packet, or flushes the decoder when given null, and sends each resulting picture
// through scaling to the encoder. A packet the decoder rejects ends the run, unlike in
// decodeAudio.
QString Run::decodeVideo(const AVPacket* packet) {
    int code = avcodec_send_packet(m_videoDecoder.get(), packet);
    if (code < 0 && code != AVERROR_EOF) {
        return QStringLiteral("decoding the picture: ") + ffmpeg::errorText(code);
    }
    while ((code = avcodec_receive_frame(m_videoDecoder.get(), m_decoded.get())) >= 0) {
        const AVFrame* in = m_decoded.get();
        // Reused while the parameters stay the same and rebuilt if the source changes its picture
        // size or format midway.
        m_scaler = sws_getCachedContext(
            m_scaler, in->width, in->height, static_cast<AVPixelFormat>(in->format), m_scaled->width,
            m_scaled->height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
        // The encoder may still refer to the last picture's buffer; the frame then gets a new one
        // instead of overwriting it.
        if (!m_scaler || av_frame_make_writable(m_scaled.get()) < 0) {
            return QStringLiteral("scaling the picture");
        }
        sws_scale(m_scaler, in->data, in->linesize, 0, in->height, m_scaled->data, m_scaled->linesize);
        int64_t pts = in->best_effort_timestamp;
        // Encoders refuse timestamps that do not grow.
        if (pts == AV_NOPTS_VALUE || (m_lastVideoPts != AV_NOPTS_VALUE && pts <= m_lastVideoPts)) {
            // A missing or repeated time becomes the last one plus a tick, or 0 at the start: 0,
            // 512, 512 goes out as 0, 512, 513.
            pts = m_lastVideoPts == AV_NOPTS_VALUE ? 0 : m_lastVideoPts + 1;
        }
        m_lastVideoPts = pts;
        m_scaled->pts = pts;
        // Releases the decoder's picture early, which is possible because its pixels and timestamp
        // have been taken over; the pointer in must not be used for them after this.
        av_frame_unref(m_decoded.get());
        const QString error = encodeVideo(m_scaled.get());
        if (!error.isEmpty()) {
            return error;
        }
    }
    // EAGAIN means the decoder wants another packet, EOF that the flush is complete.
    return code == AVERROR(EAGAIN) || code == AVERROR_EOF
               ? QString()
               : QStringLiteral("decoding the picture: ") + ffmpeg::errorText(code);
}

// Sends one picture, or null to end the stream, and writes the packets that become ready. Fetching
// them after each send keeps the encoder able to accept the next picture.
QString Run::encodeVideo(AVFrame* frame) {
    const int code = avcodec_send_frame(m_videoEncoder.get(), frame);
    if (code < 0 && code != AVERROR_EOF) {
        return QStringLiteral("encoding the picture: ") + ffmpeg::errorText(code);
    }
    return writePackets(m_videoEncoder.get(), m_videoOut);
}

// Decodes one packet, or flushes on null, filling the FIFO first and then encoding the whole
// frames it contains.
QString Run::decodeAudio(const AVPacket* packet) {
    int code = avcodec_send_packet(m_audioDecoder.get(), packet);
    if (code < 0 && code != AVERROR_EOF) {
        return {}; // a damaged sound packet is skipped
    }
    while ((code = avcodec_receive_frame(m_audioDecoder.get(), m_decoded.get())) >= 0) {
        const QString error = pushAudio(m_decoded.get());
        av_frame_unref(m_decoded.get());
        if (!error.isEmpty()) {
            return error;
        }
    }
    return drainAudio(false);
}

// Converts one decoded frame to the encoder's rate, channels and sample format, and appends it to
// the FIFO. Nothing is encoded here; drainAudio does that.
QString Run::pushAudio(const AVFrame* frame) {
    // An upper bound that includes samples waiting inside the resampler; the count actually
    // produced comes from swr_convert.
    const int capacity = swr_get_out_samples(m_resampler, frame->nb_samples);
    uint8_t** buffer = nullptr;
    if (av_samples_alloc_array_and_samples(&buffer, nullptr, m_audioEncoder->ch_layout.nb_channels, capacity,
                                           m_audioEncoder->sample_fmt, 0) < 0) {
        return QStringLiteral("allocating sound");
    }
    const int converted = swr_convert(m_resampler, buffer, capacity,
                                      const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    if (converted > 0) {
        av_audio_fifo_write(m_fifo, reinterpret_cast<void**>(buffer), converted);
    }
    // The samples of all channels form one block that starts at buffer[0], and the array of
    // pointers is a second one. The block goes first because its address is stored in the array.
    av_freep(&buffer[0]);
    av_freep(&buffer);
    return {};
}

// Cuts the FIFO into encoder frames. With frames of 1024, 2500 waiting samples give two frames and
// leave 452, which go out as a short frame only when flush is set.
QString Run::drainAudio(bool flush) {
    // Zero means the encoder takes any length. The value is known only after the encoder has been
    // opened, so this must run after openOutput.
    const int frameSize = m_audioEncoder->frame_size > 0 ? m_audioEncoder->frame_size : 1024;
    while (av_audio_fifo_size(m_fifo) >= frameSize || (flush && av_audio_fifo_size(m_fifo) > 0)) {
        const int count = std::min(frameSize, av_audio_fifo_size(m_fifo));
        FramePtr frame(av_frame_alloc());
        frame->nb_samples = count;
        frame->format = m_audioEncoder->sample_fmt;
        frame->sample_rate = m_audioEncoder->sample_rate;
        av_channel_layout_copy(&frame->ch_layout, &m_audioEncoder->ch_layout);
        if (av_frame_get_buffer(frame.get(), 0) < 0) {
            return QStringLiteral("allocating sound");
        }
        av_audio_fifo_read(m_fifo, reinterpret_cast<void**>(frame->data), count);
        // Timestamps count samples, so full frames of 1024 get 0, 1024, 2048 and so on.
        frame->pts = m_audioSamples;
        m_audioSamples += count;
        const QString error = encodeAudio(frame.get());
        if (!error.isEmpty()) {
            return error;
        }
    }
    return {};
}

// The sound counterpart of encodeVideo; a null frame ends the stream and brings out the last
// packets.
QString Run::encodeAudio(AVFrame* frame) {
    const int code = avcodec_send_frame(m_audioEncoder.get(), frame);
    if (code < 0 && code != AVERROR_EOF) {
        return QStringLiteral("encoding the sound: ") + ffmpeg::errorText(code);
    }
    return writePackets(m_audioEncoder.get(), m_audioOut);
}

// Collects finished packets from either encoder and passes them to the muxer, which interleaves
// the tracks by time.
QString Run::writePackets(AVCodecContext* encoder, AVStream* stream) {
    // A separate packet, since m_packet still holds the source packet that pump is working on.
    PacketPtr packet(av_packet_alloc());
    int code = 0;
    while ((code = avcodec_receive_packet(encoder, packet.get())) >= 0) {
        // The muxer may have chosen another time base when the header was written: 3 ticks of 1/30
        // s would become 1536 in 1/15360.
        av_packet_rescale_ts(packet.get(), encoder->time_base, stream->time_base);
        packet->stream_index = stream->index;
        code = av_interleaved_write_frame(m_out, packet.get());
        if (code < 0) {
            return QStringLiteral("writing the file: ") + ffmpeg::errorText(code);
        }
    }
    return code == AVERROR(EAGAIN) || code == AVERROR_EOF
               ? QString()
               : QStringLiteral("encoding: ") + ffmpeg::errorText(code);
}

} // namespace

// Returns an empty string on success and otherwise the error's text. The Run is destroyed on the
// way out, so the output file is closed by the time the caller has the result.
QString FfVideoTranscode::transcode(const QString& sourcePath, const QString& outputPath,
                                    const VideoTranscoder::Options& options,
                                    const std::function<QSize(QSize)>& outputSize) {
    av_log_set_level(AV_LOG_FATAL); // failures come back as text
    Run run(sourcePath, outputPath, options, outputSize);
    return run.execute();
}

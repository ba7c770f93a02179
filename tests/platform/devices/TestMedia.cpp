/*
 * Synthesizes small media files with FFmpeg, libheif and Qt, and reads media back so that tests
 * can check it. The two FFmpeg writers follow the same path: open the muxer and encoders, write
 * the header, send generated frames, pass the packets on through writePackets, flush with a null
 * frame and write the trailer. On the reading side, probe reports the stream parameters, while
 * dominantFrequency decodes a file to a temporary WAV and searches its samples for the strongest
 * tone. The pictures and tones are computed from the arguments alone, so the same call draws the
 * same content.
 */
#include "TestMedia.h"

#include "AacToWav.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <libheif/heif.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace test_media {

namespace {

// Moves the packets the encoder has ready into the muxer. It runs after each frame sent and once
// more after the flush. Needing more input (EAGAIN) and being fully drained (EOF) are the normal
// ways for the loop to end; another code gives false.
bool writePackets(AVCodecContext* encoder, AVFormatContext* out, AVStream* stream) {
    AVPacket* packet = av_packet_alloc();
    int code = 0;
    while ((code = avcodec_receive_packet(encoder, packet)) >= 0) {
        // Writing the header may change the stream's time base, so the encoder's ticks must be
        // converted. Matroska counts milliseconds: picture 3 at 1/25 becomes 120, and sound sample
        // 882 at 1/22050 becomes 40.
        av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
        packet->stream_index = stream->index;
        av_interleaved_write_frame(out, packet);
    }
    av_packet_free(&packet);
    return code == AVERROR(EAGAIN) || code == AVERROR_EOF;
}

} // namespace

bool writeVideo(const QString& path, QSize size, int frames, bool withSound) {
    AVFormatContext* out = nullptr;
    const std::string file = path.toStdString();
    if (avformat_alloc_output_context2(&out, nullptr, "matroska", file.c_str()) < 0) {
        return false;
    }
    const AVCodec* videoCodec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    AVCodecContext* video = avcodec_alloc_context3(videoCodec);
    video->width = size.width();
    video->height = size.height();
    video->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick per picture, so the loop index serves as the timestamp and 25 frames last one
    // second.
    video->time_base = {1, 25};
    video->framerate = {25, 1};
    // Matroska stores the codec's setup data in the file header. The flag has to be set before the
    // encoder is opened, so that the data exists when the parameters are copied to the stream.
    video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    avcodec_open2(video, videoCodec, nullptr);
    AVStream* videoStream = avformat_new_stream(out, nullptr);
    avcodec_parameters_from_context(videoStream->codecpar, video);
    videoStream->time_base = video->time_base;

    // Stays null without sound; the later steps test this pointer, and freeing a null context does
    // nothing.
    AVCodecContext* audio = nullptr;
    AVStream* audioStream = nullptr;
    if (withSound) {
        const AVCodec* audioCodec = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
        audio = avcodec_alloc_context3(audioCodec);
        audio->sample_fmt = AV_SAMPLE_FMT_S16;
        audio->sample_rate = 22050;
        av_channel_layout_default(&audio->ch_layout, 1);
        audio->time_base = {1, 22050};
        avcodec_open2(audio, audioCodec, nullptr);
        audioStream = avformat_new_stream(out, nullptr);
        avcodec_parameters_from_context(audioStream->codecpar, audio);
        audioStream->time_base = audio->time_base;
    }
    avio_open(&out->pb, file.c_str(), AVIO_FLAG_WRITE);
    if (avformat_write_header(out, nullptr) < 0) {
        return false;
    }
    AVFrame* frame = av_frame_alloc();
    frame->format = video->pix_fmt;
    frame->width = video->width;
    frame->height = video->height;
    av_frame_get_buffer(frame, 0);
    // Divides exactly to 882 samples, so each picture comes with 40 ms of sound and the two
    // streams do not drift apart.
    const int samplesPerFrame = 22050 / 25;
    AVFrame* sound = av_frame_alloc();
    for (int i = 0; i < frames; ++i) {
        // The encoder may still hold a reference to the last picture's buffer; this gives the
        // frame its own copy before it is drawn over.
        av_frame_make_writable(frame);
        for (int y = 0; y < video->height; ++y) {
            for (int x = 0; x < video->width; ++x) {
                // A ramp across the width that moves 8 levels per picture: column 0 is 0, then 8,
                // and back to 0 at picture 32. Rows are linesize bytes apart, which can be more
                // than the width.
                frame->data[0][y * frame->linesize[0] + x] = uint8_t((x + i * 8) % 256);
            }
        }
        // YUV420P halves both colour planes in each direction. U runs from 128 to 191 down the
        // picture, V from 64 to 127 across it.
        for (int y = 0; y < video->height / 2; ++y) {
            for (int x = 0; x < video->width / 2; ++x) {
                frame->data[1][y * frame->linesize[1] + x] = uint8_t(128 + y % 64);
                frame->data[2][y * frame->linesize[2] + x] = uint8_t(64 + x % 64);
            }
        }
        frame->pts = i;
        avcodec_send_frame(video, frame);
        writePackets(video, out, videoStream);
        if (audio) {
            sound->nb_samples = samplesPerFrame;
            sound->format = audio->sample_fmt;
            sound->sample_rate = audio->sample_rate;
            av_channel_layout_copy(&sound->ch_layout, &audio->ch_layout);
            av_frame_get_buffer(sound, 0);
            auto* samples = reinterpret_cast<int16_t*>(sound->data[0]);
            for (int s = 0; s < samplesPerFrame; ++s) {
                // Time is counted from the start of the file, not of the frame, so the sine runs
                // on without a click: frame 1 starts at sample 882, or 0.04 s.
                const double t = double(i * samplesPerFrame + s) / 22050.0;
                samples[s] = int16_t(8000 * std::sin(2 * M_PI * 440 * t));
            }
            sound->pts = int64_t(i) * samplesPerFrame;
            avcodec_send_frame(audio, sound);
            writePackets(audio, out, audioStream);
            // Lets go of this buffer so that the next turn can allocate a new one in the same
            // AVFrame.
            av_frame_unref(sound);
        }
    }
    // A null frame starts draining, which brings out packets the encoder still holds. This must
    // come before the trailer, which ends the file.
    avcodec_send_frame(video, nullptr);
    writePackets(video, out, videoStream);
    if (audio) {
        avcodec_send_frame(audio, nullptr);
        writePackets(audio, out, audioStream);
    }
    av_write_trailer(out);
    av_frame_free(&frame);
    av_frame_free(&sound);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    avio_closep(&out->pb);
    avformat_free_context(out);
    return true;
}

bool writeTone(const QString& path, const char* container, double seconds) {
    av_log_set_level(AV_LOG_ERROR); // the encoder's statistics are not test output
    const bool pcm = qstrcmp(container, "wav") == 0;
    constexpr int kRate = 16000;
    AVFormatContext* out = nullptr;
    const std::string file = path.toStdString();
    if (avformat_alloc_output_context2(&out, nullptr, container, file.c_str()) < 0) {
        return false;
    }
    const AVCodec* codec = avcodec_find_encoder(pcm ? AV_CODEC_ID_PCM_S16LE : AV_CODEC_ID_AAC);
    AVCodecContext* encoder = avcodec_alloc_context3(codec);
    // FFmpeg's AAC encoder takes planar float, the PCM one 16-bit integers. With a single channel
    // both layouts keep their samples in data[0].
    encoder->sample_fmt = pcm ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_FLTP;
    encoder->sample_rate = kRate;
    encoder->bit_rate = 32000;
    av_channel_layout_default(&encoder->ch_layout, 1);
    encoder->time_base = {1, kRate};
    // Set by containers that keep the codec setup in their own header, such as M4A; an ADTS stream
    // carries it in its frame headers instead.
    if (out->oformat->flags & AVFMT_GLOBALHEADER) {
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    // From here a failure only clears ok: the loop and the flush are skipped, but control still
    // reaches the frees at the end.
    bool ok = avcodec_open2(encoder, codec, nullptr) >= 0;
    AVStream* stream = avformat_new_stream(out, nullptr);
    avcodec_parameters_from_context(stream->codecpar, encoder);
    stream->time_base = encoder->time_base;
    ok = ok && avio_open(&out->pb, file.c_str(), AVIO_FLAG_WRITE) >= 0 &&
         avformat_write_header(out, nullptr) >= 0;
    // AAC works in fixed frames of 1024 samples. PCM has no frame size and reports 0, so a block
    // length is chosen for it.
    const int perFrame = encoder->frame_size > 0 ? encoder->frame_size : 1024;
    const int64_t total = int64_t(seconds * kRate);
    AVFrame* frame = av_frame_alloc();
    for (int64_t done = 0; ok && done < total; done += perFrame) {
        // The last frame may be short. One second is 16000 samples: 15 frames of 1024 and a final
        // one of 640.
        frame->nb_samples = int(std::min<int64_t>(perFrame, total - done));
        frame->format = encoder->sample_fmt;
        frame->sample_rate = kRate;
        av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout);
        av_frame_get_buffer(frame, 0);
        for (int s = 0; s < frame->nb_samples; ++s) {
            // A quarter of full scale, so the 16-bit samples peak at 8191.
            const double value = 0.25 * std::sin(2 * M_PI * 440 * double(done + s) / kRate);
            if (pcm) {
                reinterpret_cast<int16_t*>(frame->data[0])[s] = int16_t(value * 32767);
            } else {
                reinterpret_cast<float*>(frame->data[0])[s] = float(value);
            }
        }
        frame->pts = done;
        ok = avcodec_send_frame(encoder, frame) >= 0 && writePackets(encoder, out, stream);
        av_frame_unref(frame);
    }
    if (ok) {
        // The AAC encoder holds samples back, so without this flush the end of the tone would be
        // missing.
        avcodec_send_frame(encoder, nullptr);
        ok = writePackets(encoder, out, stream) && av_write_trailer(out) >= 0;
    }
    av_frame_free(&frame);
    avcodec_free_context(&encoder);
    avio_closep(&out->pb);
    avformat_free_context(out);
    return ok;
}

// A file that does not open gives the default Probe; avformat_open_input has then already freed
// its context. If there are several streams of one kind, the last one is reported.
Probe probe(const QString& path) {
    Probe result;
    AVFormatContext* input = nullptr;
    const std::string file = path.toStdString();
    if (avformat_open_input(&input, file.c_str(), nullptr, nullptr) < 0) {
        return result;
    }
    // Some formats do not state their parameters in a header; this reads ahead into the packets to
    // fill them in.
    avformat_find_stream_info(input, nullptr);
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVCodecParameters* parameters = input->streams[i]->codecpar;
        if (parameters->codec_type == AVMEDIA_TYPE_VIDEO) {
            result.size = {parameters->width, parameters->height};
            result.videoCodec = QString::fromLatin1(avcodec_get_name(parameters->codec_id));
        } else if (parameters->codec_type == AVMEDIA_TYPE_AUDIO) {
            result.audioCodec = QString::fromLatin1(avcodec_get_name(parameters->codec_id));
        }
    }
    // The duration is in microseconds, so 1500000 gives 1.5. An unknown duration is negative and
    // becomes 0.
    result.seconds = input->duration > 0 ? double(input->duration) / AV_TIME_BASE : 0;
    avformat_close_input(&input);
    return result;
}

namespace {

// Called by heif_context_write with the encoded data; userdata is the QByteArray that heicOf
// passes along.
heif_error writeToBytes(heif_context*, const void* data, size_t size, void* userdata) {
    static_cast<QByteArray*>(userdata)->append(static_cast<const char*>(data), qsizetype(size));
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

} // namespace

QByteArray heicOf(QSize size, bool noisy) {
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code != heif_error_Ok) {
        heif_context_free(context);
        return {};
    }
    heif_image* image = nullptr;
    heif_image_create(size.width(), size.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, size.width(), size.height(), 8);
    int stride = 0;
    uint8_t* pixels = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            // Rows are stride bytes apart, which can be more than three bytes per pixel times the
            // width.
            uint8_t* pixel = pixels + y * stride + x * 3;
            // A fixed pattern from 0 to 60, not random, so runs agree. At x 1, y 0 it is 7919 % 61
            // = 50, which gives the colour (240, 80, 55), still clearly red.
            const uint8_t noise = noisy ? uint8_t((x * 7919 + y * 104729) % 61) : 0;
            pixel[0] = uint8_t(190 + noise % 60); // a red picture
            pixel[1] = uint8_t(30 + noise);
            pixel[2] = uint8_t(30 + noise / 2);
        }
    }
    heif_encoder_set_lossy_quality(encoder, 90);
    heif_context_encode_image(context, image, encoder, nullptr, nullptr);
    QByteArray bytes;
    heif_writer writer{1, writeToBytes};
    heif_context_write(context, &writer, &bytes);
    heif_encoder_release(encoder);
    heif_image_release(image);
    heif_context_free(context);
    return bytes;
}

// Decodes into a temporary folder that is deleted on return, so the samples are read into memory
// first. A nonzero result from aac_to_wav counts as a failed decode.
std::optional<double> dominantFrequency(const QString& path) {
    constexpr int kRate = 16000;
    QTemporaryDir dir;
    const QString wav = dir.path() + QStringLiteral("/decoded.wav");
    if (!dir.isValid() || aac_to_wav(path.toUtf8().constData(), wav.toUtf8().constData(), kRate, 1) != 0) {
        return std::nullopt;
    }
    QFile file(wav);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // Skips the 44 bytes of a plain WAV header, then keeps one second: 16000 samples of two bytes.
    const QByteArray pcm = file.readAll().mid(44).left(kRate * 2);
    const qsizetype count = pcm.size() / 2;
    if (count < kRate / 10) {
        return std::nullopt;
    }
    std::vector<double> samples(size_t(count), 0.0);
    for (qsizetype i = 0; i < count; ++i) {
        // Joins little-endian bytes. Going through quint8 stops a low byte of 0x80 or more from
        // spreading its sign into the high one: FE FF becomes 0xFFFE, then -2.
        samples[size_t(i)] = double(int16_t(quint8(pcm[2 * i]) | (quint8(pcm[2 * i + 1]) << 8)));
    }
    return dominantFrequency(samples, kRate);
}

double dominantFrequency(const std::vector<double>& all, int rate) {
    const std::vector<double> samples(all.begin(),
                                      all.begin() + std::min<ptrdiff_t>(ptrdiff_t(all.size()), rate));
    // Goertzel at every candidate: a full transform is not needed for one peak.
    double best = 0;
    // Below any real power, so the first candidate is always taken. Silence or an empty list
    // therefore gives 100, and a tie keeps the lower frequency.
    double bestPower = -1;
    // The steps hit the test tone exactly: 100 + 68 * 5 = 440.
    for (double hz = 100; hz <= 4000; hz += 5) {
        const double coefficient = 2 * std::cos(2 * M_PI * hz / rate);
        double previous = 0;
        double beforePrevious = 0;
        for (const double sample : samples) {
            const double current = sample + coefficient * previous - beforePrevious;
            beforePrevious = previous;
            previous = current;
        }
        // The squared magnitude at hz, from the last two filter states alone; the phase of the
        // tone does not matter.
        const double power =
            previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
        if (power > bestPower) {
            bestPower = power;
            best = hz;
        }
    }
    return best;
}

QByteArray jpegWithOrientation(const QImage& image, int orientation) {
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    // The length is given because the literal holds zero bytes, at which a plain conversion would
    // stop.
    QByteArray exif("Exif\0\0", 6);
    exif += QByteArray("MM\0\x2A\0\0\0\x08", 8);       // big-endian TIFF, first IFD at 8
    exif += QByteArray("\0\x01", 2);                   // one entry
    exif += QByteArray("\x01\x12\0\x03\0\0\0\x01", 8); // orientation, SHORT, count 1
    // A SHORT sits at the left of its four-byte value field: orientation 6 is written 00 06 00 00.
    exif += char(0) + QByteArray(1, char(orientation)) + QByteArray(2, '\0');
    exif += QByteArray(4, '\0'); // no next IFD
    // A JPEG segment length counts its own two bytes but not the marker: 32 bytes of EXIF give 34,
    // written 00 22.
    const int length = int(exif.size()) + 2;
    QByteArray segment("\xFF\xE1", 2);
    segment += char((length >> 8) & 0xFF);
    segment += char(length & 0xFF);
    segment += exif;
    // The segment goes directly after the two-byte start-of-image marker, ahead of what the
    // encoder wrote.
    return jpeg.left(2) + segment + jpeg.mid(2);
}

} // namespace test_media

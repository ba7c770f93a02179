/*
 * Decodes a whole input file into memory as PCM, then writes a 44-byte WAV header and the samples
 * after it. Bad arguments give -1, a missing module or failed decoding -2, an output failure -3.
 */
#include "AacToWav.h"

#include "MediaCodecs.h"
#include "MediaCodecsModule.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>

namespace {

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
    // The size counts what follows the first 8 bytes: one second of 16000 Hz mono is 32000 data
    // bytes, so 32036 here, with a byte rate of 32000 and 2 bytes per frame below.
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

} // namespace

int aac_to_wav(const char* inputPath, const char* outputPath, int sampleRate, int channels) {
    if (!inputPath || !outputPath || sampleRate <= 0 || channels < 1 || channels > 2) {
        return -1;
    }
    MediaCodecs* codecs = MediaCodecsModule::codecs();
    QByteArray pcm;
    if (!codecs || !codecs->decodeAudio(inputPath, sampleRate, channels, pcm)) {
        return -2;
    }
    QSaveFile output(QString::fromUtf8(outputPath));
    if (!output.open(QIODevice::WriteOnly)) {
        return -3;
    }
    output.write(wavHeader(pcm.size(), sampleRate, channels));
    output.write(pcm);
    // QSaveFile remembers a failed write and commit() then returns false, so this check covers
    // both writes above.
    return output.commit() ? 0 : -3;
}

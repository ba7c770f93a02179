/*
 * Synthesizes sine tones as whole WAV files in memory and stores three of them. The sample count
 * is settled first, so the header can state its sizes before any sample is written.
 */
#include "DemoVoiceFiles.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <cmath>

namespace {

constexpr int kSampleRate = 8000;

void appendLe32(QByteArray& out, quint32 value) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void appendLe16(QByteArray& out, quint16 value) {
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

} // namespace

QByteArray demoVoiceWav(int seconds, int hertz) {
    // Two seconds make 16000 samples and 32000 data bytes, 32044 bytes with the header.
    const quint32 samples = quint32(seconds * kSampleRate);
    const quint32 dataBytes = samples * 2;
    QByteArray wav;
    wav.reserve(int(44 + dataBytes));
    wav.append("RIFF");
    // Counts what follows this field: the 36 header bytes left and the data.
    appendLe32(wav, 36 + dataBytes);
    wav.append("WAVEfmt ");
    appendLe32(wav, 16);
    appendLe16(wav, 1); // PCM
    appendLe16(wav, 1); // mono
    appendLe32(wav, kSampleRate);
    appendLe32(wav, kSampleRate * 2);
    appendLe16(wav, 2);
    appendLe16(wav, 16);
    wav.append("data");
    appendLe32(wav, dataBytes);
    for (quint32 i = 0; i < samples; ++i) {
        const double phase = 2.0 * M_PI * hertz * double(i) / kSampleRate;
        // The peak of 8000 fits qint16; the cast to quint16 keeps the bits of negative samples.
        appendLe16(wav, quint16(qint16(std::lround(8000.0 * std::sin(phase)))));
    }
    return wav;
}

void writeDemoVoiceFiles(const QString& filesDir) {
    QDir().mkpath(filesDir);
    for (int n = 1; n <= 3; ++n) {
        QFile file(QDir(filesDir).filePath(QStringLiteral("voice_demo_%1.wav").arg(n)));
        if (file.exists() || !file.open(QIODevice::WriteOnly)) {
            continue;
        }
        // Tones of 440, 550 and 660 Hz.
        file.write(demoVoiceWav(n, 330 + 110 * n));
    }
}

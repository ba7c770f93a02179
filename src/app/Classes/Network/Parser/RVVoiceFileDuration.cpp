/*
 * Works out a playing time by walking the RIFF chunks until "data": the "fmt " chunk supplies the
 * bytes per second, and the size of "data" is divided by it.
 */
#include "RVVoiceFileDuration.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cmath>

int RVVoiceFileDuration::wholeSecondsOfFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QByteArray head = file.read(12);
    if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE") {
        return 0;
    }
    quint32 byteRate = 0;
    for (;;) {
        const QByteArray chunk = file.read(8);
        if (chunk.size() < 8) {
            return 0;
        }
        const quint32 size = qFromLittleEndian<quint32>(chunk.constData() + 4);
        if (chunk.startsWith("fmt ")) {
            const QByteArray format = file.read(size);
            // The byte rate occupies bytes 8 to 11 of the format body, hence the minimum of 12.
            if (format.size() < 12) {
                return 0;
            }
            byteRate = qFromLittleEndian<quint32>(format.constData() + 8);
            continue;
        }
        if (chunk.startsWith("data")) {
            // Also covers a "data" chunk that comes before any "fmt ", and keeps the division
            // below away from zero.
            if (byteRate == 0) {
                return 0;
            }
            // A header that claims more than the file holds counts what is there.
            const qint64 available = std::min<qint64>(size, file.size() - file.pos());
            // 40000 bytes at 16000 per second are 2.5 and round to 3.
            return std::max(1, int(std::lround(double(available) / byteRate)));
        }
        // RIFF pads chunks to an even length, so a size of 5 skips 6 bytes.
        if (!file.seek(file.pos() + size + (size & 1))) {
            return 0;
        }
    }
}

/*
 * Writes small voice files into a temporary home and checks the whole seconds that
 * RVVoiceFileDuration reads back from each path. The table pairs the bytes with the expected
 * count, covering whole, padded, truncated and non-WAV content.
 */
#include "DemoVoiceFiles.h"
#include "RVVoiceFileDuration.h"

#include "TestSupport.h"

#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

QString writeFile(const QString& folder, const QString& name, const QByteArray& bytes) {
    const QString path = folder + QLatin1Char('/') + name;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    // The local QFile closes as it goes out of scope, so the bytes are on disk before the caller
    // opens the path.
    return path;
}

// A WAV file whose "data" chunk follows an extra chunk of odd length (padded to even).
QByteArray withListChunk(const QByteArray& wav) {
    // The size field says 3 and leaves out the pad byte, so a reader must skip 4 bytes to land on
    // "data".
    QByteArray list("LIST");
    char size[4];
    qToLittleEndian<quint32>(3, size);
    list.append(size, 4);
    list.append("abc", 3);
    list.append('\0');
    return wav.left(36) + list + wav.mid(36);
}

} // namespace

TEST(VoiceFileDurationTest, ReadsWholeSecondsFromTheWavHeader) {
    testing_support::TempHome home;
    const QByteArray threeSeconds = demoVoiceWav(3, 440);
    struct Row {
        const char* name;
        QByteArray bytes;
        int expected;
    };
    // 20000 bytes of sound last 1.25 s, so a second is 16000 bytes and the 100 bytes in short.wav
    // are far below one, yet count as 1.
    const std::vector<Row> rows = {
        {"one.wav", demoVoiceWav(1, 440), 1},
        {"three.wav", threeSeconds, 3},
        {"list.wav", withListChunk(threeSeconds), 3},
        {"cut.wav", threeSeconds.left(44 + 16000 + 4000), 1}, // 1.25 s on disk, 3 s claimed
        {"short.wav", threeSeconds.left(44 + 100), 1},        // at least one second
        {"header.wav", threeSeconds.left(20), 0},
        {"not-audio.amr", QByteArray("#!AMR\n") + QByteArray(500, 'x'), 0},
        {"empty.wav", QByteArray(), 0},
    };
    for (const auto& row : rows) {
        const QString path = writeFile(home.path(), QString::fromLatin1(row.name), row.bytes);
        EXPECT_EQ(RVVoiceFileDuration::wholeSecondsOfFile(path), row.expected) << row.name;
    }
    EXPECT_EQ(RVVoiceFileDuration::wholeSecondsOfFile(home.path() + QStringLiteral("/missing.wav")), 0);
}

/*
 * Checks how many whole seconds are reported for voice files, using WAV bytes built in memory and
 * AAC tones encoded on the spot. Each sample is written to a temporary folder and measured by
 * path, since the measuring call takes a file and not bytes. Files that cannot be measured must
 * give nullopt and not zero.
 */
#include "DemoVoiceFiles.h"
#include "RVVoiceFileDuration.h"
#include "TestMedia.h"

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
    // The QFile destructor closes the file on return, which flushes the bytes before the caller
    // measures it.
    return path;
}

// A WAV file whose "data" chunk follows an extra chunk of odd length (padded to even).
QByteArray withOddChunk(const QByteArray& wav) {
    QByteArray list("JUNK");
    char size[4];
    // The size counts the 3 payload bytes but not the pad byte, so a reader that skips only 3
    // would look for the next chunk one byte early.
    qToLittleEndian<quint32>(3, size);
    list.append(size, 4);
    list.append("abc", 3);
    list.append('\0');
    // Offset 36 is where "data" starts after a 12-byte RIFF header and a 24-byte "fmt " chunk.
    return wav.left(36) + list + wav.mid(36);
}

} // namespace

TEST(VoiceFileDurationTest, WholeSecondsOfWhatTheFileHolds) {
    testing_support::TempHome home;
    const QByteArray threeSeconds = demoVoiceWav(3, 440);
    struct Row {
        const char* name;
        QByteArray bytes;
        std::optional<int> expected;
    };
    // One second takes 16000 bytes after the 44-byte header, so 20000 bytes make 1.25 s and give
    // 1, while 100 bytes are raised to 1.
    const std::vector<Row> rows = {
        {"one.wav", demoVoiceWav(1, 440), 1},
        {"three.wav", threeSeconds, 3},
        {"junk.wav", withOddChunk(threeSeconds), 3},
        {"cut.wav", threeSeconds.left(44 + 16000 + 4000), 1}, // 1.25 s on disk, 3 s claimed
        {"short.wav", threeSeconds.left(44 + 100), 1},        // at least one second
        {"header.wav", threeSeconds.left(20), std::nullopt},
        {"not-audio.amr", QByteArray("no voice in here\n").repeated(40), std::nullopt},
        {"empty.wav", QByteArray(), std::nullopt},
    };
    for (const auto& row : rows) {
        const QString path = writeFile(home.path(), QString::fromLatin1(row.name), row.bytes);
        EXPECT_EQ(RVVoiceFileDuration::wholeSecondsOfFile(path), row.expected) << row.name;
    }
    EXPECT_EQ(RVVoiceFileDuration::wholeSecondsOfFile(home.path() + QStringLiteral("/missing.wav")),
              std::nullopt);

    // AAC voices, in an M4A file and as a bare ADTS stream, are measured too.
    const QString m4a = home.path() + QStringLiteral("/voice.m4a");
    const QString adts = home.path() + QStringLiteral("/voice.aac");
    ASSERT_TRUE(test_media::writeTone(m4a, "ipod", 2.3));
    ASSERT_TRUE(test_media::writeTone(adts, "adts", 3.7));
    // The two lengths pin down rounding to the nearest second: 2.3 goes down to 2 and 3.7 up to 4.
    EXPECT_EQ(RVVoiceFileDuration::wholeSecondsOfFile(m4a), 2);
    EXPECT_EQ(RVVoiceFileDuration::wholeSecondsOfFile(adts), 4);
}

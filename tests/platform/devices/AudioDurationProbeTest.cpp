/*
 * Checks the length in seconds that AudioDurationProbe gives for a file. Each test writes its
 * files into a temporary home, through test_media::writeTone or from raw bytes, and hands the path
 * to secondsOfFile. Real tones must come back near the length they were written with, also when a
 * file is cut short. Files without audio, and a path with no file, must give an empty optional.
 */
#include "AudioDurationProbe.h"
#include "TestMedia.h"

#include "TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Returns the path so that a call can stand where a path is wanted. The QFile is closed on return,
// so the bytes are flushed before the probe opens the file.
QString writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// A file that cannot be opened reads as empty, without a test failure of its own.
QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(AudioDurationProbeTest, ReadsTheLengthFromTheAudioItself) {
    testing_support::TempHome home;
    struct Row {
        const char* name;
        const char* container;
        double seconds;
    };
    const Row rows[] = {
        {"tone.m4a", "ipod", 2.4},
        {"tone.aac", "adts", 3.6}, // no duration in any header: counted from the frames
        {"tone.wav", "wav", 1.25},
    };
    for (const auto& row : rows) {
        const QString path = home.path() + QLatin1Char('/') + QLatin1String(row.name);
        ASSERT_TRUE(test_media::writeTone(path, row.container, row.seconds)) << row.name;
        const auto seconds = AudioDurationProbe::secondsOfFile(path);
        ASSERT_TRUE(seconds.has_value()) << row.name;
        // AAC frames hold 1024 samples: the last one is padded, and the encoder adds its delay.
        EXPECT_NEAR(*seconds, row.seconds, 0.15) << row.name;
    }

    // A WAV file cut short still claims its whole length in its header; what is there counts.
    const QByteArray wav = readBytes(home.path() + QStringLiteral("/tone.wav"));
    // Half the bytes of 1.25 s are 0.625 s of sound, as the header is tiny beside the samples. An
    // answer taken from the header would be 1.25 and miss the 0.05 tolerance.
    const QString cut = writeBytes(home.path() + QStringLiteral("/cut.wav"), wav.left(wav.size() / 2));
    ASSERT_TRUE(AudioDurationProbe::secondsOfFile(cut).has_value());
    EXPECT_NEAR(*AudioDurationProbe::secondsOfFile(cut), 0.625, 0.05);
}

TEST(AudioDurationProbeTest, WhatHoldsNoAudioHasNoLength) {
    testing_support::TempHome home;
    ASSERT_TRUE(test_media::writeTone(home.path() + QStringLiteral("/tone.wav"), "wav", 1));
    const QByteArray wav = readBytes(home.path() + QStringLiteral("/tone.wav"));
    const struct {
        const char* name;
        QByteArray bytes;
    } rows[] = {
        {"empty.wav", QByteArray()},
        {"text.amr", QByteArray("not a voice file, just some words of text\n").repeated(20)},
        {"header-only.wav", wav.left(20)},
    };
    for (const auto& row : rows) {
        const QString path = writeBytes(home.path() + QLatin1Char('/') + QLatin1String(row.name), row.bytes);
        // Compared with nullopt, so a length of 0.0 would fail too: no audio is not the same as
        // audio of no length.
        EXPECT_EQ(AudioDurationProbe::secondsOfFile(path), std::nullopt) << row.name;
    }
    EXPECT_EQ(AudioDurationProbe::secondsOfFile(home.path() + QStringLiteral("/missing.m4a")), std::nullopt);
}

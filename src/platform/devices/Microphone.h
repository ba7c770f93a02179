#pragma once

#include <QString>

#include <cstdint>
#include <mutex>
#include <vector>

// What the microphone hears, as 16 kHz mono 16-bit samples: a sine tone (the default) or the
// samples of a WAV file, looped. Tests and demos choose the source; a recorder reads the samples
// that fall in the time it ran, so a recording is as fast as the clock that measures it.
class Microphone {
public:
    static constexpr int kSampleRate = 16000;

    static Microphone& shared();

    void useSine(double frequency = 440.0, double amplitude = 0.3);
    // Loads a 16-bit PCM WAV file (any rate and channel count: it is mixed to mono and resampled
    // to 16 kHz). False, and the source unchanged, when the file cannot be read.
    bool useWavFile(const QString& path);
    // Silence, for the level meter's floor.
    void useSilence();

    // The samples from position `from` (counted from the start of the source) on.
    [[nodiscard]] std::vector<int16_t> read(int64_t from, int count) const;

private:
    Microphone() { useSine(); }

    mutable std::mutex m_mutex; // guards the source
    double m_frequency = 440.0;
    double m_amplitude = 0.3;
    std::vector<int16_t> m_file; // used when not empty
};

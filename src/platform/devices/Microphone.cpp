#include "Microphone.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

uint32_t le32(const char* bytes) {
    uint32_t value = 0;
    std::memcpy(&value, bytes, 4);
    return value;
}
uint16_t le16(const char* bytes) {
    uint16_t value = 0;
    std::memcpy(&value, bytes, 2);
    return value;
}

} // namespace

Microphone& Microphone::shared() {
    static Microphone instance;
    return instance;
}

void Microphone::useSine(double frequency, double amplitude) {
    std::lock_guard lock(m_mutex);
    m_frequency = frequency;
    m_amplitude = std::clamp(amplitude, 0.0, 1.0);
    m_file.clear();
}

void Microphone::useSilence() {
    useSine(0.0, 0.0);
}

bool Microphone::useWavFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE") {
        return false;
    }
    int channels = 0;
    int rate = 0;
    int bits = 0;
    QByteArray data;
    qsizetype at = 12;
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        const qsizetype size = le32(bytes.constData() + at + 4);
        const qsizetype body = at + 8;
        if (body + size > bytes.size() && id != "data") {
            return false;
        }
        if (id == "fmt " && size >= 16) {
            channels = le16(bytes.constData() + body + 2);
            rate = int(le32(bytes.constData() + body + 4));
            bits = le16(bytes.constData() + body + 14);
        } else if (id == "data") {
            data = bytes.mid(body, std::min(size, bytes.size() - body));
        }
        at = body + size + (size & 1);
    }
    if (channels < 1 || rate < 1 || bits != 16 || data.isEmpty()) {
        return false;
    }
    const qsizetype frames = data.size() / (2 * channels);
    std::vector<double> mono(size_t(frames), 0.0);
    for (qsizetype i = 0; i < frames; ++i) {
        double sum = 0;
        for (int c = 0; c < channels; ++c) {
            sum += int16_t(le16(data.constData() + (i * channels + c) * 2));
        }
        mono[size_t(i)] = sum / channels;
    }
    // Linear resampling is plenty for a voice stand-in.
    const int64_t outCount = frames * kSampleRate / rate;
    std::vector<int16_t> samples(size_t(std::max<int64_t>(outCount, 1)), 0);
    for (int64_t i = 0; i < outCount; ++i) {
        const double position = double(i) * rate / kSampleRate;
        const auto left = size_t(position);
        const size_t right = std::min(left + 1, mono.size() - 1);
        const double fraction = position - double(left);
        samples[size_t(i)] = int16_t(std::lround(mono[left] * (1 - fraction) + mono[right] * fraction));
    }
    std::lock_guard lock(m_mutex);
    m_file = std::move(samples);
    return true;
}

std::vector<int16_t> Microphone::read(int64_t from, int count) const {
    std::lock_guard lock(m_mutex);
    std::vector<int16_t> samples(size_t(std::max(count, 0)), 0);
    for (int i = 0; i < count; ++i) {
        const int64_t position = from + i;
        if (!m_file.empty()) {
            samples[size_t(i)] = m_file[size_t(position % int64_t(m_file.size()))];
        } else {
            const double phase = 2 * std::numbers::pi * m_frequency * double(position) / kSampleRate;
            samples[size_t(i)] = int16_t(std::lround(std::sin(phase) * m_amplitude * 32767));
        }
    }
    return samples;
}

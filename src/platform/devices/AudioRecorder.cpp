#include "AudioRecorder.h"

#include "Clock.h"
#include "Microphone.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace {

QString& scriptedCreationError() {
    static QString error;
    return error;
}

} // namespace

void AudioRecorder::failNextCreation(const QString& error) {
    scriptedCreationError() = error;
}

std::unique_ptr<AudioRecorder> AudioRecorder::create(const QString& path, int sampleRate, QString* error) {
    auto fail = [error](const QString& text) {
        if (error) {
            *error = text;
        }
        return nullptr;
    };
    if (!scriptedCreationError().isEmpty()) {
        return fail(std::exchange(scriptedCreationError(), QString()));
    }
    if (path.isEmpty() || !QFileInfo(path).dir().exists() || sampleRate <= 0) {
        return fail(QStringLiteral("The recording file could not be created."));
    }
    std::unique_ptr<AudioRecorder> recorder(new AudioRecorder(path, sampleRate));
    if (!recorder->m_writer.open(path, sampleRate)) {
        return fail(QStringLiteral("The recording file could not be created."));
    }
    return recorder;
}

AudioRecorder::AudioRecorder(QString path, int sampleRate)
    : m_path(std::move(path)), m_sampleRate(sampleRate) {}

AudioRecorder::~AudioRecorder() {
    stop();
}

bool AudioRecorder::prepareToRecord() {
    return m_writer.isOpen();
}

bool AudioRecorder::recordForDuration(double seconds) {
    if (!m_writer.isOpen() || m_recording) {
        return false;
    }
    m_recording = true;
    m_startMs = Clock::nowMs();
    m_limitSeconds = seconds;
    m_samplesTaken = 0;
    return true;
}

void AudioRecorder::pump() {
    if (!m_recording) {
        return;
    }
    double elapsed = double(Clock::nowMs() - m_startMs) / 1000.0;
    const bool reachedLimit = m_limitSeconds > 0 && elapsed >= m_limitSeconds;
    if (reachedLimit) {
        elapsed = m_limitSeconds;
    }
    const auto due = int64_t(std::floor(elapsed * m_sampleRate));
    // The microphone is a 16 kHz source; other rates take every sample at the nearest position.
    if (due > m_samplesTaken) {
        std::vector<int16_t> samples = Microphone::shared().read(
            m_samplesTaken * Microphone::kSampleRate / m_sampleRate, int(due - m_samplesTaken));
        for (const int16_t sample : samples) {
            m_sumSquares += double(sample) * sample;
        }
        m_meterCount += int64_t(samples.size());
        m_writer.write(samples);
        m_samplesTaken = due;
    }
    if (reachedLimit) {
        m_recording = false;
        m_writer.close();
    }
}

void AudioRecorder::stop() {
    pump();
    m_recording = false;
    if (m_writer.isOpen()) {
        m_writer.close();
    }
}

bool AudioRecorder::isRecording() {
    pump();
    return m_recording;
}

double AudioRecorder::currentTime() {
    pump();
    return m_recording ? double(Clock::nowMs() - m_startMs) / 1000.0 : 0.0;
}

void AudioRecorder::updateMeters() {
    pump();
    if (!m_metering) {
        return;
    }
    if (m_meterCount > 0) {
        const double rms = std::sqrt(m_sumSquares / double(m_meterCount)) / 32768.0;
        m_averagePower = rms > 0 ? std::clamp(20.0 * std::log10(rms), -160.0, 0.0) : -160.0;
    }
    m_sumSquares = 0;
    m_meterCount = 0;
}

double AudioRecorder::averagePowerForChannel(int channel) const {
    return channel == 0 && m_metering ? m_averagePower : -160.0;
}

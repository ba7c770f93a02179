#include "AudioRecorder.h"

#include "Clock.h"
#include "DeviceSources.h"
#include "LiveMicrophone.h"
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
        // The exchange empties the scripted text, so just one creation fails.
        return fail(std::exchange(scriptedCreationError(), QString()));
    }
    if (path.isEmpty() || !QFileInfo(path).dir().exists() || sampleRate <= 0) {
        return fail(QStringLiteral("The recording file could not be created."));
    }
    std::unique_ptr<AudioRecorder> recorder(new AudioRecorder(path, sampleRate));
    if (!recorder->m_writer.open(path, sampleRate)) {
        return fail(QStringLiteral("The recording file could not be created."));
    }
    if (DeviceSources::useReal()) {
        QString microphoneError;
        recorder->m_live = LiveMicrophone::open(sampleRate, &microphoneError);
        if (!recorder->m_live) {
            // The writer has already made the file; it is closed and removed so that a failed
            // creation leaves none behind.
            recorder->m_writer.close();
            QFile::remove(path);
            return fail(microphoneError);
        }
    }
    return recorder;
}

AudioRecorder::AudioRecorder(QString path, int sampleRate)
    : m_path(std::move(path)), m_sampleRate(sampleRate) {}

AudioRecorder::~AudioRecorder() {
    stop();
}

void AudioRecorder::handOverTo(QThread* thread) {
    if (m_live) {
        m_live->handOverTo(thread);
    }
}

bool AudioRecorder::prepareToRecord() {
    return m_writer.isOpen();
}

bool AudioRecorder::recordForDuration(double seconds) {
    // The writer is closed once a recording has ended, so a second start is refused as well as one
    // during recording. A limit of 0 or less means no limit.
    if (!m_writer.isOpen() || m_recording) {
        return false;
    }
    m_recording = true;
    m_startMs = Clock::nowMs();
    m_limitSeconds = seconds;
    // The real input opened after the press that asked for it: all it heard since belongs here.
    m_samplesTaken = 0;
    return true;
}

void AudioRecorder::pump() {
    if (!m_recording) {
        return;
    }
    if (m_live) {
        // Samples are taken before the loss is looked at, so what arrived before the input went
        // away is still written.
        takeLive();
        if (m_live->isLost()) {
            m_inputLost = true;
            endRecording();
        } else if (m_limitSeconds > 0 && recordedSeconds() >= m_limitSeconds) {
            endRecording();
        }
        return;
    }
    double elapsed = double(Clock::nowMs() - m_startMs) / 1000.0;
    const bool reachedLimit = m_limitSeconds > 0 && elapsed >= m_limitSeconds;
    // Nobody may have asked for a while: with a 60 s limit and a first call after 75 s, exactly 60
    // s are still recorded.
    if (reachedLimit) {
        elapsed = m_limitSeconds;
    }
    // The total due is worked out from the start each time, so rounding does not add up. At 44100
    // Hz, 1 ms gives 44 samples; at 2 ms the total is 88, so 44 more are read.
    const auto due = int64_t(std::floor(elapsed * m_sampleRate));
    if (due > m_samplesTaken) {
        // The stand-in is a 16 kHz source; other rates take every sample at the nearest position.
        take(Microphone::shared().read(m_samplesTaken * Microphone::kSampleRate / m_sampleRate,
                                       int(due - m_samplesTaken)));
    }
    if (reachedLimit) {
        endRecording();
    }
}

void AudioRecorder::takeLive() {
    std::vector<int16_t> heard = m_live->takeSamples();
    if (m_limitSeconds > 0) {
        // Live sound comes in blocks that can run past the limit. For 60 s at 16000 Hz the file
        // holds 960000 samples; with 959900 taken, a block of 1024 is cut to 100.
        const auto room = std::max<int64_t>(0, std::llround(m_limitSeconds * m_sampleRate) - m_samplesTaken);
        if (int64_t(heard.size()) > room) {
            heard.resize(size_t(room));
        }
    }
    take(heard);
}

bool AudioRecorder::finish(std::function<void()> completed) {
    // This may reach the limit or find the input lost, which ends the recording; the test below
    // then sees a finished file and returns true.
    pump();
    if (!m_recording || !m_live) {
        stop();
        return true;
    }
    // From here isRecording() is false and pump() takes nothing more; the remaining sound is
    // fetched by the drain report alone, with the limit still applied.
    m_recording = false;
    m_live->drain([this, completed = std::move(completed)](bool whole) {
        takeLive();
        m_inputLost = m_inputLost || !whole;
        // This runs inside the input's own report: it goes once the report is over.
        m_live.release()->deleteLater();
        m_writer.close();
        completed();
    });
    return false;
}

// May run repeatedly: at the limit, from stop() and from the destructor. Dropping m_live also
// gives up a drain still under way.
void AudioRecorder::endRecording() {
    m_recording = false;
    m_live.reset();
    if (m_writer.isOpen()) {
        m_writer.close();
    }
}

void AudioRecorder::take(const std::vector<int16_t>& samples) {
    if (samples.empty()) {
        return;
    }
    for (const int16_t sample : samples) {
        m_sumSquares += double(sample) * sample;
    }
    m_meterCount += int64_t(samples.size());
    m_writer.write(samples);
    m_samplesTaken += int64_t(samples.size());
}

void AudioRecorder::stop() {
    pump();
    endRecording();
}

bool AudioRecorder::isRecording() {
    pump();
    return m_recording;
}

double AudioRecorder::currentTime() {
    pump();
    // This is clock time, so with the live input it can run ahead of recordedSeconds() while sound
    // is on its way.
    return m_recording ? double(Clock::nowMs() - m_startMs) / 1000.0 : 0.0;
}

void AudioRecorder::updateMeters() {
    pump();
    if (!m_metering) {
        return;
    }
    if (m_meterCount > 0) {
        // Samples all at 16384 give an rms of 0.5, about -6 dB. Pure silence is set to -160
        // directly, as log10 of 0 has no finite value. With no new samples the previous level
        // stays.
        const double rms = std::sqrt(m_sumSquares / double(m_meterCount)) / 32768.0;
        m_averagePower = rms > 0 ? std::clamp(20.0 * std::log10(rms), -160.0, 0.0) : -160.0;
    }
    m_sumSquares = 0;
    m_meterCount = 0;
}

double AudioRecorder::averagePowerForChannel(int channel) const {
    return channel == 0 && m_metering ? m_averagePower : -160.0;
}

#pragma once

#include "AacAdtsWriter.h"

#include <QString>

class QThread;

#include <functional>
#include <memory>
#include <vector>

class LiveMicrophone;

// Records what the microphone hears into an AAC file (ADTS, mono) at the given rate, with a
// level meter and the elapsed time. With the real devices it records the system's default input
// (LiveMicrophone) from its opening, every sample as it arrives; the sound server hands them over
// late (by its latency and the device's), so a recording that ends waits for the rest of what was
// heard (finish). With the stand-ins, time is the foundation clock's: samples are taken from the
// stand-in microphone for exactly the time that has passed, whenever the recorder is asked
// anything, so a test on virtual time records a 3-second message in no time at all. Main thread,
// but for create(): opening the real input waits on the sound server, so a recorder may be
// created on a worker and handed to the main thread (handOverTo) before use.
class AudioRecorder {
public:
    // Creates the recorder for a file; null, with the reason, when the file cannot be made.
    [[nodiscard]] static std::unique_ptr<AudioRecorder> create(const QString& path, int sampleRate,
                                                               QString* error);
    ~AudioRecorder();
    AudioRecorder(const AudioRecorder&) = delete;
    AudioRecorder& operator=(const AudioRecorder&) = delete;

    // Gives the main thread (or another) what the recorder made on this thread: the input's
    // objects, whose reports then arrive there. On the thread that created the recorder.
    void handOverTo(QThread* thread);

    bool prepareToRecord();
    void setMeteringEnabled(bool enabled) { m_metering = enabled; }
    // Starts recording; it stops by itself once `seconds` have been recorded.
    bool recordForDuration(double seconds);
    // Ends the recording at this moment and keeps it. True when the file is complete on return, as
    // it always is with the stand-ins. The real input still has sound heard before this moment on
    // its way: then false, and the file is complete once that has come, when `completed` runs on
    // this thread (inputLost() tells whether all of it came). stop() before then abandons it.
    bool finish(std::function<void()> completed);
    // Ends the recording where it is, without waiting for anything.
    void stop();

    [[nodiscard]] bool isRecording();
    // Seconds since the recording started; 0 when not recording.
    [[nodiscard]] double currentTime();
    // Seconds of sound in the file.
    [[nodiscard]] double recordedSeconds() const { return double(m_samplesTaken) / m_sampleRate; }
    void updateMeters();
    // The average level since the last updateMeters, in decibels (-160 silence to 0 full scale).
    [[nodiscard]] double averagePowerForChannel(int channel) const;
    [[nodiscard]] const QString& path() const { return m_path; }
    // The input went away during the recording (the sound server ended) or stopped hearing for a
    // while (suspended), or did not hand over all it had heard by the finish: the recording
    // stopped there, its file holding what came before.
    [[nodiscard]] bool inputLost() const { return m_inputLost; }

    // The next create() fails with this text (tests).
    static void failNextCreation(const QString& error);

private:
    AudioRecorder(QString path, int sampleRate);
    void pump();
    // Writes what the real input has handed over, up to the limit.
    void takeLive();
    // Meters the samples and writes them on.
    void take(const std::vector<int16_t>& samples);
    void endRecording();

    QString m_path;
    int m_sampleRate;
    AacAdtsWriter m_writer;
    std::unique_ptr<LiveMicrophone> m_live; // the real input; null with the stand-ins
    bool m_metering = false;
    bool m_recording = false;
    bool m_inputLost = false;
    qint64 m_startMs = 0;
    double m_limitSeconds = 0;
    int64_t m_samplesTaken = 0;
    double m_sumSquares = 0;
    int64_t m_meterCount = 0;
    double m_averagePower = -160.0;
};

#pragma once

#include "RVSafeTimer.h"
#include "RVVoiceRecorderDelegate.h"

#include <QObject>
#include <QString>

#include <memory>

class AudioRecorder;

// Records one voice message at a time into the signed-in user's voice folder (AAC, 16 kHz,
// mono): asks for the microphone, sets up the audio session, reports the level and the elapsed
// seconds, stops itself at the length limit or when a call interrupts, and reports the outcome
// to its delegate. Main thread.
class RVVoiceRecorder : public QObject {
    Q_OBJECT
public:
    enum class Status { Idle = 0, Preparing = 1, Recording = 2, Stopping = 3 };

    explicit RVVoiceRecorder(QObject* parent = nullptr);
    ~RVVoiceRecorder() override;

    void setRecorderDelegate(RVVoiceRecorderDelegate* delegate) { m_delegate = delegate; }
    [[nodiscard]] RVVoiceRecorderDelegate* recorderDelegate() const { return m_delegate; }

    void startVoiceRecorder();
    // Keeps the recording. With the real input its outcome comes once the input has handed over
    // what it heard up to now (Stopping meanwhile); with the stand-ins before this returns.
    void stopVoiceRecorder();
    void cancelVoiceRecorder();

    [[nodiscard]] bool otherAudioPlaying() const;
    // Elapsed whole seconds of the running recording, halves rounding down.
    int voiceRecordTime();
    // The length limit in whole seconds (60 unless set to something positive).
    [[nodiscard]] int recordTimeMax();
    void setRecordTimeMax(int seconds) { m_recordTimeMax = seconds; }

    [[nodiscard]] Status recorderStatus() const { return m_status; }
    [[nodiscard]] const QString& recordPath() const { return m_recordPath; }
    [[nodiscard]] bool shouldDeactivation() const { return m_shouldDeactivation; }

    // The whole seconds of an audio file, at least 1 (1 when it cannot be read).
    [[nodiscard]] static int audioDurationWithFilepath(const QString& path);

    static constexpr double kRecorderHardLimit = 160.0;
    static constexpr double kCountInterval = 0.1;
    // The level follows every display frame: often enough for the meter, without spinning.
    static constexpr double kLevelInterval = 1.0 / 60.0;

private:
    void recorderInit();
    void beginRecording(const QString& path, std::shared_ptr<AudioRecorder> recorder,
                        const QString& openError);
    [[nodiscard]] QString getRecorderPath() const;
    // Hands the stopped recording to the delegate: finished, or too short when the sound it kept
    // rounds to no whole second (half a second or less).
    void deliverRecording();
    void deleteRecorder();
    void voiceRecorderFailed(const QString& error);
    // Ends a recording whose input went away as a failed one; whether it did.
    bool failIfInputLost();
    void didLevelTimerCallback();
    void didCountTimerCallback();
    void audioSessionWasInterrupted(bool began);
    void resetSessionAfterRecording(bool duckOthers);
    void dropTimers();

    RVVoiceRecorderDelegate* m_delegate = nullptr;
    bool m_shouldDeactivation = false;
    int m_recordTimeMax = 0;
    QString m_recordPath;
    std::shared_ptr<AudioRecorder> m_recorder;
    std::unique_ptr<RVSafeTimer> m_levelTimer;
    std::unique_ptr<RVSafeTimer> m_countTimer;
    Status m_status = Status::Idle;
    // Stopped, and waiting for the sound heard before the stop that the input still holds.
    bool m_takingInTheEnd = false;
    QMetaObject::Connection m_interruption;
};

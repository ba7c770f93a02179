#include "RVVoiceRecorder.h"

#include "AudioRecorder.h"
#include "AudioSession.h"
#include "Dispatch.h"
#include "RVFileManagerHelper.h"
#include "RVVoiceFileDuration.h"
#include "WQMessageUtility.h"

#include <QFile>
#include <QPointer>
#include <QThread>

#include <cmath>

namespace {

const QString kFaultyTimeError = QStringLiteral("录音出现错误,请重试");

// Whole seconds, halves rounding down.
int roundedSeconds(double seconds) {
    const double whole = std::floor(seconds);
    return int(whole) + (seconds - whole > 0.5 ? 1 : 0);
}

} // namespace

RVVoiceRecorder::RVVoiceRecorder(QObject* parent) : QObject(parent) {}

RVVoiceRecorder::~RVVoiceRecorder() {
    disconnect(m_interruption);
    dropTimers();
    m_recorder.reset();
}

int RVVoiceRecorder::recordTimeMax() {
    if (m_recordTimeMax <= 0) {
        m_recordTimeMax = 60;
    }
    return m_recordTimeMax;
}

bool RVVoiceRecorder::otherAudioPlaying() const {
    return AudioSession::shared().isOtherAudioPlaying();
}

int RVVoiceRecorder::audioDurationWithFilepath(const QString& path) {
    return RVVoiceFileDuration::wholeSecondsOfFile(path).value_or(1);
}

void RVVoiceRecorder::startVoiceRecorder() {
    // A prompt still open answers later, into a holder nobody reads any more: the user presses
    // again once access is granted. The holder outlives this call for that late answer.
    auto holder = std::make_shared<int>(-1);
    AudioSession::shared().requestRecordPermission([holder](bool granted) { *holder = granted ? 1 : 0; });
    const int answer = *holder;
    if (answer == 0) {
        if (m_delegate) {
            m_delegate->voiceRecorderStopWithPermissionDenied();
        }
    } else if (answer == 1) {
        recorderInit();
    } else if (m_delegate) {
        m_delegate->voiceRecorderDidCancelRecord();
    }
}

void RVVoiceRecorder::recorderInit() {
    if (m_status != Status::Idle) {
        if (m_delegate) {
            m_delegate->voiceRecorderStartFailWithLastRunning();
        }
        return;
    }
    m_status = Status::Preparing;
    if (AudioSession::shared().isOtherAudioPlaying()) {
        m_shouldDeactivation = true;
    }
    const bool activate = m_shouldDeactivation;
    const QString path = getRecorderPath();
    QThread* here = thread();
    QPointer<RVVoiceRecorder> self(this);
    dispatch::globalAsync([self, activate, path, here] {
        QString error = AudioSession::shared().setCategory(AudioSession::Category::PlayAndRecord,
                                                           AudioSession::DuckOthers);
        if (error.isEmpty() && activate) {
            error = AudioSession::shared().setActive(true);
        }
        // Opening the input waits on the sound server (and a first one loads the encoder): not on
        // the window's thread.
        std::shared_ptr<AudioRecorder> recorder;
        QString openError;
        if (error.isEmpty()) {
            recorder = AudioRecorder::create(path, 16000, &openError);
            if (recorder) {
                recorder->handOverTo(here);
            }
        }
        dispatch::mainAsync([self, error, path, recorder = std::move(recorder), openError]() mutable {
            if (!self) {
                if (recorder) {
                    recorder->stop();
                    QFile::remove(path);
                }
                return;
            }
            if (!error.isEmpty()) {
                self->voiceRecorderFailed(error);
                return;
            }
            self->beginRecording(path, std::move(recorder), openError);
        });
    });
}

void RVVoiceRecorder::beginRecording(const QString& path, std::shared_ptr<AudioRecorder> recorder,
                                     const QString& openError) {
    if (m_delegate) {
        m_delegate->voiceRecorderWillRecord();
    }
    deleteRecorder();
    m_recordPath = path;
    m_recorder = std::move(recorder);
    if (!m_recorder) {
        voiceRecorderFailed(openError);
        return;
    }
    disconnect(m_interruption);
    m_interruption = connect(&AudioSession::shared(), &AudioSession::interruption, this,
                             &RVVoiceRecorder::audioSessionWasInterrupted);
    m_recorder->prepareToRecord();
    m_recorder->setMeteringEnabled(true);
    m_recorder->recordForDuration(kRecorderHardLimit);
    dropTimers();
    m_levelTimer = RVSafeTimer::rv_scheduledTimerWithTimeInterval(
        kLevelInterval, this, [this](const QVariant&) { didLevelTimerCallback(); }, {}, true);
    m_countTimer = RVSafeTimer::rv_scheduledTimerWithTimeInterval(
        kCountInterval, this, [this](const QVariant&) { didCountTimerCallback(); }, {}, true);
    if (m_status == Status::Stopping) {
        stopVoiceRecorder();
    } else {
        m_status = Status::Recording;
    }
}

QString RVVoiceRecorder::getRecorderPath() const {
    return RVFileManagerHelper::voiceDirectoryPathOfCurrentUser() + QStringLiteral("/") +
           WQMessageUtility::createHashName(QStringLiteral("MySound.aac"));
}

void RVVoiceRecorder::deleteRecorder() {
    dropTimers();
    if (m_recorder) {
        m_recorder->stop();
        QFile::remove(m_recorder->path());
        m_recorder.reset();
    }
}

void RVVoiceRecorder::dropTimers() {
    m_levelTimer.reset();
    m_countTimer.reset();
}

bool RVVoiceRecorder::failIfInputLost() {
    if (!m_recorder || !m_recorder->inputLost()) {
        return false;
    }
    // The sound server went away under the recording, or its input stopped hearing for a while:
    // a message of what it did hear is not what the person meant to send.
    cancelVoiceRecorder();
    voiceRecorderFailed(kFaultyTimeError);
    return true;
}

void RVVoiceRecorder::didLevelTimerCallback() {
    if (!m_recorder) {
        return;
    }
    m_recorder->updateMeters();
    if (failIfInputLost()) {
        return;
    }
    const double decibels = m_recorder->averagePowerForChannel(0);
    if (m_delegate) {
        m_delegate->voiceRecorderPeakPowerForChannel(std::pow(10.0, 0.015 * decibels));
    }
}

void RVVoiceRecorder::didCountTimerCallback() {
    const int seconds = voiceRecordTime();
    if (seconds <= 0) {
        return;
    }
    if (seconds >= recordTimeMax()) {
        stopVoiceRecorder();
        return;
    }
    if (m_delegate) {
        m_delegate->voiceRecorderDidVoiceDurationChanged(seconds);
    }
}

int RVVoiceRecorder::voiceRecordTime() {
    const double current = m_recorder ? m_recorder->currentTime() : 0.0;
    if (failIfInputLost()) {
        return 0;
    }
    if (current > 10.0 * recordTimeMax()) {
        cancelVoiceRecorder();
        voiceRecorderFailed(kFaultyTimeError);
        return 0;
    }
    return roundedSeconds(current);
}

void RVVoiceRecorder::stopVoiceRecorder() {
    const Status previous = m_status;
    // Nothing is recording: the path still names the last delivered recording, which stays. One
    // that is taking in its end is delivered once it has.
    if (previous == Status::Idle || m_takingInTheEnd) {
        return;
    }
    m_status = Status::Stopping;
    if (previous == Status::Preparing) {
        return;
    }
    if (failIfInputLost()) {
        return;
    }
    disconnect(m_interruption);
    dropTimers();
    if (m_recorder) {
        // The input hands over what it heard late: the end of what the person said is still on
        // its way, and the recording is what reaches the file, not how long the button was held.
        QPointer<RVVoiceRecorder> self(this);
        m_takingInTheEnd = !m_recorder->finish([self] {
            if (self && std::exchange(self->m_takingInTheEnd, false)) {
                self->deliverRecording();
            }
        });
        if (m_takingInTheEnd) {
            return;
        }
    }
    deliverRecording();
}

void RVVoiceRecorder::deliverRecording() {
    if (failIfInputLost()) {
        return;
    }
    const int duration = m_recorder ? roundedSeconds(m_recorder->recordedSeconds()) : 0;
    m_recorder.reset();
    // Too short or silent alike: nothing was kept that a message could carry.
    if (duration < 1) {
        // Nothing will ever send or list it: it would only fill the user's folder.
        QFile::remove(m_recordPath);
        if (m_delegate) {
            m_delegate->voiceRecorderFailWithRecordVoiceShort();
        }
    } else if (m_delegate) {
        m_delegate->voiceRecorderDidFinishRecordWithPath(m_recordPath, duration);
    }
    m_status = Status::Idle;
    resetSessionAfterRecording(true);
}

void RVVoiceRecorder::cancelVoiceRecorder() {
    const Status previous = m_status;
    m_status = Status::Stopping;
    if (previous == Status::Preparing) {
        return;
    }
    m_takingInTheEnd = false; // the end still on its way goes with the rest
    disconnect(m_interruption);
    dropTimers();
    if (m_recorder) {
        m_recorder->stop();
        m_recorder.reset();
        QFile::remove(m_recordPath);
    }
    if (m_delegate) {
        m_delegate->voiceRecorderDidCancelRecord();
    }
    m_status = Status::Idle;
    resetSessionAfterRecording(false);
}

void RVVoiceRecorder::resetSessionAfterRecording(bool duckOthers) {
    const bool deactivate = m_shouldDeactivation;
    dispatch::globalAsync([duckOthers, deactivate] {
        (void)AudioSession::shared().setCategory(
            AudioSession::Category::Ambient, duckOthers ? AudioSession::DuckOthers : AudioSession::NoOptions);
        if (deactivate) {
            (void)AudioSession::shared().setActive(false, true);
        }
    });
}

void RVVoiceRecorder::voiceRecorderFailed(const QString& error) {
    QPointer<RVVoiceRecorder> self(this);
    dispatch::onMain([self, error] {
        if (!self) {
            return;
        }
        if (self->m_delegate) {
            self->m_delegate->voiceRecorderStartFailWithError(error);
        }
        self->m_status = Status::Idle;
    });
}

void RVVoiceRecorder::audioSessionWasInterrupted(bool began) {
    if (began && m_recorder) {
        stopVoiceRecorder();
    }
}

#include "RVChatVoiceRecording.h"

#include "AppState.h"
#include "Clock.h"
#include "RVAudioPlayer.h"
#include "RVBundleSound.h"
#include "RVContactItem.h"
#include "RVMessageFactory.h"
#include "RVMessageItem.h"
#include "RVVoiceRecorderView.h"

#include <QPointer>

namespace {

constexpr quint64 kRecordingPlaceholder = 1;

} // namespace

RVChatVoiceRecording::RVChatVoiceRecording(Hooks hooks, QObject* parent)
    : QObject(parent), m_hooks(std::move(hooks)) {}

RVChatVoiceRecording::~RVChatVoiceRecording() {
    Clock::cancel(m_placeholderTask);
    AppState::shared().setIdleTimerDisabled(this, false);
    AppState::shared().setIdleTimerDisabled(this, false);
}

void RVChatVoiceRecording::installOn(RVVoiceRecorderView* panel) {
    m_sendSound =
        RVBundleSound::createWithResource(QStringLiteral("voice_messageSend_done"), QStringLiteral("wav"));
    QPointer<RVChatVoiceRecording> weak(this);
    panel->preparebeginRecordBlock = [] { RVAudioPlayer::stopAudio(); };
    panel->beginRecordBlock = [weak] {
        if (weak) {
            weak->begin();
        }
    };
    panel->finishRecordBlock = [weak](const QString& path, int duration) {
        if (weak) {
            weak->finish(path, duration);
        }
    };
    panel->cancelRecordBlock = [weak] {
        if (weak) {
            weak->withdraw();
        }
    };
    panel->failRecordBlock = panel->cancelRecordBlock;
}

void RVChatVoiceRecording::touched() {
    if (m_hooks.didUserTouchScreenForReCountTime) {
        m_hooks.didUserTouchScreenForReCountTime();
    }
}

void RVChatVoiceRecording::begin() {
    touched();
    m_isRecordingVoice = true;
    AppState::shared().setIdleTimerDisabled(this, true);
    Clock::cancel(m_placeholderTask);
    m_placeholderTask = Clock::schedule(
        kPlaceholderDelay,
        [this] {
            m_placeholderTask = 0;
            preCreateRecordingVoice();
        },
        this);
}

void RVChatVoiceRecording::preCreateRecordingVoice() {
    const auto contact = m_hooks.chatUser ? m_hooks.chatUser() : nullptr;
    if (!contact) {
        return;
    }
    m_recordingVoiceMsg = RVMessageFactory::factoryRecordingAudioMessageWithContactItem(*contact);
    if (m_hooks.insertOneDataMessage) {
        m_hooks.insertOneDataMessage(m_recordingVoiceMsg);
    }
}

void RVChatVoiceRecording::finish(const QString& path, int duration) {
    AppState::shared().setIdleTimerDisabled(this, false);
    const bool placeholderPending = m_placeholderTask != 0;
    Clock::cancel(std::exchange(m_placeholderTask, 0));
    m_isRecordingVoice = false;
    SystemSound::play(m_sendSound);
    // A finish before the placeholder appeared must not store or send the previous recording's
    // message again: this recording gets its own row first.
    if (placeholderPending || !m_recordingVoiceMsg ||
        m_recordingVoiceMsg->audioStatus != kRecordingPlaceholder) {
        preCreateRecordingVoice();
    }
    const auto contact = m_hooks.chatUser ? m_hooks.chatUser() : nullptr;
    if (contact && m_recordingVoiceMsg) {
        RVMessageFactory::factorySendingAudioMessageWithAudioMsg(m_recordingVoiceMsg, *contact, path,
                                                                 duration);
        if (m_hooks.didEndRecordingVoice) {
            m_hooks.didEndRecordingVoice(m_recordingVoiceMsg);
        }
    }
    touched();
}

void RVChatVoiceRecording::withdraw() {
    Clock::cancel(std::exchange(m_placeholderTask, 0));
    m_isRecordingVoice = false;
    if (m_recordingVoiceMsg && m_recordingVoiceMsg->audioStatus == kRecordingPlaceholder &&
        m_hooks.didCancelRecordingVoice) {
        m_hooks.didCancelRecordingVoice(m_recordingVoiceMsg);
    }
    AppState::shared().setIdleTimerDisabled(this, false);
    touched();
}

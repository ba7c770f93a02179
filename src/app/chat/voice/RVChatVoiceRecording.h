#pragma once

#include "SystemSound.h"

#include <QObject>

#include <functional>
#include <memory>

class RVVoiceRecorderView;
struct RVContactItem;
struct RVMessageItem;

// The chat's side of a voice recording: connects the voice panel's five moments to the chat.
// Half a second after a recording begins a placeholder row appears; a finished recording turns
// that same message into the outgoing voice message, stored, and hands it on for sending; a
// cancelled or failed one withdraws the placeholder. Playback stops when a recording is
// prepared, the screen stays awake while recording and a short sound confirms a finished one.
class RVChatVoiceRecording : public QObject {
    Q_OBJECT
public:
    using Message = std::shared_ptr<RVMessageItem>;

    struct Hooks {
        std::function<std::shared_ptr<RVContactItem>()> chatUser;
        std::function<void(const Message&)> insertOneDataMessage;    // the placeholder row
        std::function<void(const Message&)> didEndRecordingVoice;    // the finished message, to send
        std::function<void(const Message&)> didCancelRecordingVoice; // the withdrawn placeholder
        std::function<void()> didUserTouchScreenForReCountTime;
    };

    explicit RVChatVoiceRecording(Hooks hooks, QObject* parent = nullptr);
    ~RVChatVoiceRecording() override;

    // Installs the five blocks on the panel and registers the confirmation sound.
    void installOn(RVVoiceRecorderView* panel);
    void preCreateRecordingVoice();

    [[nodiscard]] bool isRecordingVoice() const { return m_isRecordingVoice; }
    [[nodiscard]] const Message& recordingVoiceMsg() const { return m_recordingVoiceMsg; }
    [[nodiscard]] SystemSound::SoundId sendSound() const { return m_sendSound; }

    static constexpr double kPlaceholderDelay = 0.5;

private:
    void begin();
    void finish(const QString& path, int duration);
    void withdraw();
    void touched();

    Hooks m_hooks;
    Message m_recordingVoiceMsg;
    bool m_isRecordingVoice = false;
    quint64 m_placeholderTask = 0;
    SystemSound::SoundId m_sendSound = 0;
};

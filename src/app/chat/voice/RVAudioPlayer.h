#pragma once

#include "RVAudioItem.h"
#include "SystemSound.h"
#include "UserSession.h"

#include <QList>
#include <QObject>

#include <memory>

class AudioPlayer;

// The process's one voice-message player: plays items one at a time from a queue, to the
// earpiece or the loudspeaker by the user's play mode (and by the proximity sensor while the
// loudspeaker mode is on), with an end sound after each item and a 0.2 s pause between items.
// Each item hears (finish, status, item): 0 started, 1 played to its end, 2 stopped, 3 its file
// would not open. Main thread.
class RVAudioPlayer : public QObject, public UserSessionService {
    Q_OBJECT
public:
    enum Status { kStarted = 0, kEnded = 1, kStopped = 2, kFailed = 3 };

    static RVAudioPlayer* sharedPlayer();
    ~RVAudioPlayer() override;

    static void playAudioWithAudio(const std::shared_ptr<RVAudioItem>& audio,
                                   const RVAudioItem::Callback& callbackHandle);
    static void playAudiosWithList(const QList<std::shared_ptr<RVAudioItem>>& list,
                                   const RVAudioItem::Callback& callbackHandle);
    static void stopAudio();
    // The guid of the item playing; empty when nothing is.
    [[nodiscard]] static QString audioPlayerCurrentID();
    static void setupProximityMonitoringEnable(bool enable);

    void playAudio(const std::shared_ptr<RVAudioItem>& audio);
    void playAudiosWithList(const QList<std::shared_ptr<RVAudioItem>>& list);
    void stopAudio_();

    [[nodiscard]] std::shared_ptr<RVAudioItem> currentAudio() const { return m_currentAudio; }
    [[nodiscard]] int waitingCount() const { return int(m_dataList.size()); }
    [[nodiscard]] SystemSound::SoundId endSound() const { return m_endSound; }

    // The user's play mode: true is the earpiece.
    [[nodiscard]] static bool earpieceMode();

    void userSessionDidEnd() override;

    static constexpr double kPauseBetweenItems = 0.2;

private:
    RVAudioPlayer();
    // The set-up shared by both play requests, then the first item.
    void configurePlaying();
    void startPlayAudio();
    void configAudioSessionCategoryWithPlaying(bool playing);
    void configProximityMonitoringEnable(bool enable);
    void deviceProximityStateDidChange(bool near);
    void registerSystemSound();
    void audioPlayerDidFinishPlaying();
    void dropPlayer();
    static void report(const std::shared_ptr<RVAudioItem>& item, bool finish, int status);

    std::unique_ptr<AudioPlayer> m_player;
    std::shared_ptr<RVAudioItem> m_currentAudio;
    QList<std::shared_ptr<RVAudioItem>> m_dataList;
    SystemSound::SoundId m_endSound = 0;
    // Playback set the session up (category, proximity, idle flag), whether or not a file opened.
    bool m_audioConfigured = false;
    quint64 m_nextStartTask = 0;
    QMetaObject::Connection m_proximity;
};

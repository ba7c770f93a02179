#include "RVAudioPlayer.h"

#include "AppState.h"
#include "AudioPlayer.h"
#include "AudioSession.h"
#include "Clock.h"
#include "ProximitySensor.h"
#include "RVBundleSound.h"
#include "RVControllerPushHelper.h"
#include "RVVoicePlayModeRemindView.h"
#include "UIViewController.h"
#include "UserDefaults.h"

RVAudioPlayer* RVAudioPlayer::sharedPlayer() {
    static RVAudioPlayer* instance = [] {
        auto* player = new RVAudioPlayer;
        UserSession::addService(player);
        return player;
    }();
    return instance;
}

RVAudioPlayer::RVAudioPlayer() {
    registerSystemSound();
}

RVAudioPlayer::~RVAudioPlayer() = default;

void RVAudioPlayer::registerSystemSound() {
    m_endSound =
        RVBundleSound::createWithResource(QStringLiteral("voice_voicePlay_done"), QStringLiteral("wav"));
}

bool RVAudioPlayer::earpieceMode() {
    return UserDefaults::standard().boolForKey(RVUserDefaultsOfAudioPlayState);
}

void RVAudioPlayer::playAudioWithAudio(const std::shared_ptr<RVAudioItem>& audio,
                                       const RVAudioItem::Callback& callbackHandle) {
    if (!audio) {
        return;
    }
    audio->callbackHandle = callbackHandle;
    sharedPlayer()->playAudio(audio);
}

void RVAudioPlayer::playAudiosWithList(const QList<std::shared_ptr<RVAudioItem>>& list,
                                       const RVAudioItem::Callback& callbackHandle) {
    for (const auto& item : list) {
        item->callbackHandle = callbackHandle;
    }
    sharedPlayer()->playAudiosWithList(list);
}

void RVAudioPlayer::stopAudio() {
    sharedPlayer()->stopAudio_();
}

QString RVAudioPlayer::audioPlayerCurrentID() {
    const auto current = sharedPlayer()->m_currentAudio;
    return current ? current->guid : QString();
}

void RVAudioPlayer::setupProximityMonitoringEnable(bool enable) {
    sharedPlayer()->configProximityMonitoringEnable(enable);
}

void RVAudioPlayer::report(const std::shared_ptr<RVAudioItem>& item, bool finish, int status) {
    if (item && item->callbackHandle) {
        // The block may play or stop again: it gets its own copy of the item's handle.
        const RVAudioItem::Callback callback = item->callbackHandle;
        callback(finish, status, item);
    }
}

void RVAudioPlayer::dropPlayer() {
    if (m_player) {
        m_player->stop();
        m_player->disconnect(this);
        m_player.reset();
    }
}

void RVAudioPlayer::playAudio(const std::shared_ptr<RVAudioItem>& audio) {
    dropPlayer();
    m_dataList.clear();
    if (auto old = std::exchange(m_currentAudio, nullptr)) {
        report(old, false, kStopped);
    }
    m_dataList.append(audio);
    configurePlaying();
}

void RVAudioPlayer::playAudiosWithList(const QList<std::shared_ptr<RVAudioItem>>& list) {
    dropPlayer();
    if (auto old = std::exchange(m_currentAudio, nullptr)) {
        report(old, false, kStopped);
    }
    m_dataList = list;
    configurePlaying();
}

void RVAudioPlayer::configurePlaying() {
    configAudioSessionCategoryWithPlaying(true);
    configProximityMonitoringEnable(true);
    m_audioConfigured = true;
    // A list of unheard voices keeps the screen on as one replayed voice does: the stop lifts it
    // either way. Before the start: a file that will not open stops at once, which must lift
    // this again.
    AppState::shared().setIdleTimerDisabled(this, true);
    startPlayAudio();
}

void RVAudioPlayer::startPlayAudio() {
    // A start due after the pause between items belongs to the run it was made for; any play or
    // stop since then has made its own, so the old one must not start anything.
    Clock::cancel(m_nextStartTask);
    m_nextStartTask = 0;
    while (true) {
        if (m_dataList.isEmpty()) {
            stopAudio_();
            return;
        }
        m_currentAudio = m_dataList.takeFirst();
        auto player = AudioPlayer::createWithFile(m_currentAudio->filepath);
        const auto item = m_currentAudio;
        if (!player) {
            report(item, !m_dataList.isEmpty(), kFailed);
            if (m_currentAudio != item) {
                return; // the block started something else
            }
            continue;
        }
        m_player = std::move(player);
        m_player->setVolume(1.0);
        connect(m_player.get(), &AudioPlayer::didFinishPlaying, this,
                [this] { audioPlayerDidFinishPlaying(); });
        connect(m_player.get(), &AudioPlayer::beginInterruption, this, [this] { stopAudio_(); });
        m_player->prepareToPlay();
        report(item, !m_dataList.isEmpty(), kStarted);
        if (m_currentAudio == item && m_player) {
            m_player->play();
        }
        return;
    }
}

void RVAudioPlayer::audioPlayerDidFinishPlaying() {
    const auto item = std::exchange(m_currentAudio, nullptr);
    report(item, m_dataList.isEmpty(), kEnded);
    SystemSound::play(m_endSound);
    if (m_currentAudio || !m_audioConfigured) {
        return; // the block played or stopped
    }
    Clock::cancel(m_nextStartTask);
    m_nextStartTask = Clock::schedule(
        kPauseBetweenItems,
        [this] {
            m_nextStartTask = 0;
            startPlayAudio();
        },
        this);
}

void RVAudioPlayer::stopAudio_() {
    Clock::cancel(m_nextStartTask);
    m_nextStartTask = 0;
    if (auto item = std::exchange(m_currentAudio, nullptr)) {
        report(item, true, kStopped);
    }
    m_dataList.clear();
    // A run whose files would not open has no player but did set the session up: it is undone
    // all the same.
    if (!m_player && !m_audioConfigured) {
        return;
    }
    dropPlayer();
    m_audioConfigured = false;
    configProximityMonitoringEnable(false);
    configAudioSessionCategoryWithPlaying(false);
    AppState::shared().setIdleTimerDisabled(this, false);
}

void RVAudioPlayer::configAudioSessionCategoryWithPlaying(bool playing) {
    auto& session = AudioSession::shared();
    if (!playing) {
        (void)session.setCategory(AudioSession::Category::SoloAmbient);
        (void)session.setActive(false, true);
        return;
    }
    (void)session.setCategory(earpieceMode() ? AudioSession::Category::PlayAndRecord
                                             : AudioSession::Category::Playback);
}

void RVAudioPlayer::configProximityMonitoringEnable(bool enable) {
    ProximitySensor::shared().setMonitoringEnabled(enable);
    disconnect(m_proximity);
    if (enable) {
        m_proximity = connect(&ProximitySensor::shared(), &ProximitySensor::proximityStateDidChange, this,
                              &RVAudioPlayer::deviceProximityStateDidChange);
    }
}

void RVAudioPlayer::deviceProximityStateDidChange(bool near) {
    if (earpieceMode()) {
        return;
    }
    if (near) {
        (void)AudioSession::shared().setCategory(AudioSession::Category::PlayAndRecord);
        return;
    }
    (void)AudioSession::shared().setCategory(AudioSession::Category::Playback);
    if (UIViewController* top = RVControllerPushHelper::getTopDisplayCtl(); top && top->view()) {
        auto* toast = new RVVoicePlayModeRemindView(QStringLiteral("icon_audioPlay_status_playback_mode"),
                                                    QStringLiteral("已从听筒切换回扬声器播放"));
        toast->showWithSuperView(top->view(), 2.0);
    }
}

void RVAudioPlayer::userSessionDidEnd() {
    stopAudio_();
}

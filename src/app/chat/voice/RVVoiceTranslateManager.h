#pragma once

#include "RVAudioItem.h"
#include "SpeechRecognizer.h"
#include "UserSession.h"

#include <QList>
#include <QObject>

#include <memory>

// Turns voice messages into text one at a time through the speech recogniser: converts each voice
// file to a 16 kHz WAV beside it, writes the whole file to the recogniser, joins the recognised
// words, stores the text on the item and reports every step through the item's block:
// 0 started, 1 done (text may be empty), 2 dropped, 3 failed. Sets the speech SDK up lazily for
// each run of the queue and tears it down when the queue runs dry. Main thread.
class RVVoiceTranslateManager : public QObject, public SpeechRecognizerDelegate, public UserSessionService {
    Q_OBJECT
public:
    enum Status { kStarted = 0, kDone = 1, kDropped = 2, kFailed = 3 };

    explicit RVVoiceTranslateManager(QObject* parent = nullptr);
    ~RVVoiceTranslateManager() override;

    static RVVoiceTranslateManager* sharedManager();

    void translateVoiceWithList(const QList<std::shared_ptr<RVAudioItem>>& list,
                                const RVAudioItem::Callback& callbackHandle);
    [[nodiscard]] bool translating() const { return m_isTranslate; }
    void clearManager();

    [[nodiscard]] std::shared_ptr<RVAudioItem> currentAudio() const { return m_currentAudio; }
    [[nodiscard]] bool isSpeechSetup() const { return m_isSpeechSetup; }
    // The file the recogniser is given for a voice file: its WAV beside it (made when missing) or,
    // for a file that is neither AAC nor M4A, the file itself; empty when the conversion failed.
    [[nodiscard]] static QString recognitionFileFor(const QString& voicePath);

    // SpeechRecognizerDelegate
    void onResults(const QList<QVariantMap>& results, bool isLast) override;
    void onCompleted(const SpeechError& error) override;

    void userSessionDidEnd() override { clearManager(); }

    static constexpr double kSetupDelay = 0.2;
    static constexpr double kNextItemDelay = 0.4;

private:
    void beginTranslateVoice();
    void delayInitSpeech();
    void endTranslateVoice();
    void recognizeCurrent();
    SpeechRecognizer* speechRecognizer();
    static void report(const std::shared_ptr<RVAudioItem>& item, bool finish, int status);

    QList<std::shared_ptr<RVAudioItem>> m_dataList;
    std::shared_ptr<RVAudioItem> m_currentAudio;
    QString m_translateText;
    bool m_isTranslate = false;
    bool m_isSpeechSetup = false;
    SpeechRecognizer* m_speechRecognizer = nullptr;
    quint64 m_nextItemTask = 0;
};

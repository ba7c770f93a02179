/*
 * Works through a queue of voice items, one recognition session at a time.
 * translateVoiceWithList() starts a run or adds to the one in progress, depending on
 * m_isTranslate. beginTranslateVoice() moves the head of m_dataList into m_currentAudio,
 * onResults() gathers its words in m_translateText, and onCompleted() stores them and schedules
 * the next step. When that step finds the queue empty, it goes through endTranslateVoice() to
 * clearManager(), which releases the recogniser and the speech set-up.
 */
#include "RVVoiceTranslateManager.h"

#include "AppConfig.h"
#include "Clock.h"
#include "RVAudioConvertHelper.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The application id of the speech service (a build setting; the shipped value by default).
QString speechInitText() {
    return QStringLiteral("appid=") +
           AppConfig::string(QStringLiteral("speechAppId"), QStringLiteral("5b2f9e41"));
}

} // namespace

RVVoiceTranslateManager::RVVoiceTranslateManager(QObject* parent) : QObject(parent) {
    UserSession::addService(this);
}

RVVoiceTranslateManager::~RVVoiceTranslateManager() {
    UserSession::removeService(this);
    m_isTranslate = false;
    if (m_speechRecognizer) {
        // Detached before cancel(), so that the recogniser keeps no pointer to an object that is
        // going away.
        m_speechRecognizer->setDelegate(nullptr);
        m_speechRecognizer->cancel();
    }
    if (m_isSpeechSetup) {
        SpeechUtility::destroy();
    }
}

RVVoiceTranslateManager* RVVoiceTranslateManager::sharedManager() {
    // Never deleted, so the destructor does not run for the shared instance at exit.
    static auto* instance = new RVVoiceTranslateManager;
    return instance;
}

void RVVoiceTranslateManager::report(const std::shared_ptr<RVAudioItem>& item, bool finish, int status) {
    if (item && item->callbackHandle) {
        // The copy keeps the running function alive if the block replaces or clears
        // item->callbackHandle.
        const RVAudioItem::Callback callback = item->callbackHandle;
        callback(finish, status, item);
    }
}

void RVVoiceTranslateManager::translateVoiceWithList(const QList<std::shared_ptr<RVAudioItem>>& list,
                                                     const RVAudioItem::Callback& callbackHandle) {
    if (list.isEmpty()) {
        return;
    }
    for (const auto& item : list) {
        item->callbackHandle = callbackHandle;
    }
    // A run in progress takes in only guids that are not waiting yet: with A and B queued, a list
    // of B and C adds C alone. The block hears kStarted for the list's first item at once, before
    // its turn comes.
    if (m_isTranslate) {
        report(list.first(), false, kStarted);
        for (const auto& item : list) {
            const bool waiting =
                std::any_of(m_dataList.begin(), m_dataList.end(),
                            [&item](const auto& queued) { return queued->guid == item->guid; });
            if (!waiting) {
                m_dataList.append(item);
            }
        }
        return;
    }
    m_isTranslate = true;
    // The start of a next item still due from the last run would take this run's second item
    // while its first is being recognised.
    Clock::cancel(std::exchange(m_nextItemTask, 0));
    if (auto old = std::exchange(m_currentAudio, nullptr)) {
        report(old, false, kDropped);
    }
    m_dataList = list;
    beginTranslateVoice();
}

void RVVoiceTranslateManager::beginTranslateVoice() {
    m_translateText.clear();
    if (m_dataList.isEmpty()) {
        endTranslateVoice();
        return;
    }
    m_currentAudio = m_dataList.takeFirst();
    report(m_currentAudio, !m_dataList.isEmpty(), kStarted);
    if (!m_currentAudio) {
        return; // the block cleared the queue
    }
    // Without a set-up the item waits 0.2 s for delayInitSpeech(). A run that begins before the
    // last one was torn down finds the flag still set and goes straight on.
    if (!m_isSpeechSetup) {
        Clock::schedule(
            kSetupDelay, [this] { delayInitSpeech(); }, this);
        return;
    }
    recognizeCurrent();
}

void RVVoiceTranslateManager::delayInitSpeech() {
    m_isSpeechSetup = true;
    SpeechUtility::createUtility(speechInitText());
    recognizeCurrent();
}

QString RVVoiceTranslateManager::recognitionFileFor(const QString& voicePath) {
    QString wav;
    if (voicePath.endsWith(QStringLiteral(".aac"))) {
        wav = QString(voicePath).replace(QStringLiteral(".aac"), QStringLiteral(".wav"));
    } else if (voicePath.endsWith(QStringLiteral(".m4a"))) {
        wav = QString(voicePath).replace(QStringLiteral(".m4a"), QStringLiteral(".wav"));
    }
    if (wav.isEmpty()) {
        return voicePath;
    }
    // An existing WAV is reused as it is, so translating the same message again needs no second
    // conversion.
    if (QFile::exists(wav)) {
        return wav;
    }
    // Compressed audio written as if it were PCM only makes the recogniser hear noise.
    return RVAudioConvertHelper::convertAccToWavWithInputPath(voicePath, wav) == 0 ? wav : QString();
}

void RVVoiceTranslateManager::recognizeCurrent() {
    if (!m_currentAudio) {
        return;
    }
    const QString file = recognitionFileFor(m_currentAudio->filepath);
    SpeechRecognizer* recognizer = speechRecognizer();
    // The session is opened and closed even when there is no audio to write, because the next item
    // is scheduled only from onCompleted().
    recognizer->startListening();
    if (!file.isEmpty()) {
        QFile audio(file);
        if (audio.open(QIODevice::ReadOnly)) {
            recognizer->writeAudio(audio.readAll());
        }
    }
    recognizer->stopListening();
}

SpeechRecognizer* RVVoiceTranslateManager::speechRecognizer() {
    // Configured once per instance; clearManager() nulls the pointer, so the next run fetches the
    // recogniser and sets its delegate and parameters again.
    if (!m_speechRecognizer) {
        m_speechRecognizer = SpeechRecognizer::sharedInstance();
        m_speechRecognizer->setDelegate(this);
        m_speechRecognizer->setParameter(QStringLiteral("16000"), QStringLiteral("sample_rate"));
        m_speechRecognizer->setParameter(QStringLiteral("-1"), QStringLiteral("audio_source"));
    }
    return m_speechRecognizer;
}

void RVVoiceTranslateManager::onResults(const QList<QVariantMap>& results, bool isLast) {
    Q_UNUSED(isLast)
    for (const QVariantMap& result : results) {
        if (result.isEmpty()) {
            continue;
        }
        // The JSON text is the map's key, not its value. Only the first candidate of each word is
        // used: {"ws":[{"cw":[{"w":"he"}]},{"cw":[{"w":"llo"}]}]} appends "hello". Text adds up
        // over several calls until beginTranslateVoice() clears it.
        const QJsonObject part = QJsonDocument::fromJson(result.firstKey().toUtf8()).object();
        for (const auto& word : part.value(QStringLiteral("ws")).toArray()) {
            const QJsonArray candidates = word.toObject().value(QStringLiteral("cw")).toArray();
            const QString text = candidates.first().toObject().value(QStringLiteral("w")).toString();
            if (!text.isEmpty()) {
                m_translateText.append(text);
            }
        }
    }
}

void RVVoiceTranslateManager::onCompleted(const SpeechError& error) {
    // Cleared before the report, so that translating() is already false when the last item's block
    // runs.
    if (m_dataList.isEmpty()) {
        m_isTranslate = false;
    }
    // Taking the item out makes a repeated completion, arriving before the next item starts,
    // return without a second report.
    const auto item = std::exchange(m_currentAudio, nullptr);
    if (!item) {
        return;
    }
    int status = kFailed;
    if (error.errorCode == 0) {
        status = kDone;
        item->translateText = m_translateText;
    }
    report(item, m_dataList.isEmpty(), status);
    // Runs after a failure too, so one bad file does not hold up the rest. It is also scheduled
    // with an empty queue: after the second of two items, this call leads to the tear-down 0.4 s
    // later.
    m_nextItemTask = Clock::schedule(
        kNextItemDelay,
        [this] {
            m_nextItemTask = 0;
            beginTranslateVoice();
        },
        this);
}

void RVVoiceTranslateManager::endTranslateVoice() {
    // Taken out first, so that clearManager() finds no current item and does not report it twice.
    if (auto item = std::exchange(m_currentAudio, nullptr)) {
        report(item, true, kDropped);
    }
    m_dataList.clear();
    clearManager();
}

void RVVoiceTranslateManager::clearManager() {
    // Drops the pending set-up and the pending start of the next item alike: a cleared queue
    // starts nothing.
    Clock::cancelAll(this);
    m_isTranslate = false;
    if (m_currentAudio) {
        report(m_currentAudio, m_dataList.isEmpty(), kDropped);
    }
    // A result still on its way belongs to the item just dropped.
    m_currentAudio = nullptr;
    m_dataList.clear();
    if (m_speechRecognizer) {
        m_speechRecognizer->setDelegate(nullptr);
        m_speechRecognizer->cancel();
        m_speechRecognizer = nullptr;
    }
    SpeechRecognizer::destroyShared();
    m_isSpeechSetup = false;
    SpeechUtility::destroy();
}

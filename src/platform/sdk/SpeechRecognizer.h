#pragma once

#include "BoundedReply.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantMap>

class QNetworkReply;

// What the recogniser says at the end of one recognition: 0 is success.
struct SpeechError {
    int errorCode = 0;
    QString errorDesc;
};

class SpeechRecognizerDelegate {
public:
    virtual ~SpeechRecognizerDelegate() = default;
    // One call per result part: each dictionary's first key is the part's JSON text.
    virtual void onResults(const QList<QVariantMap>& results, bool isLast) = 0;
    virtual void onCompleted(const SpeechError& error) = 0;
};

// The speech SDK's utility object: made from the initialisation text ("appid=XXXXXXXX") before a
// run of recognitions and destroyed after it. Main thread.
class SpeechUtility {
public:
    static bool createUtility(const QString& params);
    static void destroy();
    [[nodiscard]] static bool exists();
    [[nodiscard]] static QString appId();
    // Where the speech service answers (the platform server).
    static void setServiceUrl(const QUrl& url);
    [[nodiscard]] static QUrl serviceUrl();
};

// The shared recogniser. With the audio source "-1" it takes the audio the app writes between
// startListening and stopListening, then sends it to the speech service; the results and the
// completion come to the delegate on the main thread, never inside the call that asked.
class SpeechRecognizer : public QObject {
    Q_OBJECT
public:
    static SpeechRecognizer* sharedInstance();
    // Drops the shared recogniser; the next sharedInstance() makes a new one.
    static void destroyShared();

    void setDelegate(SpeechRecognizerDelegate* delegate) { m_delegate = delegate; }
    [[nodiscard]] SpeechRecognizerDelegate* delegate() const { return m_delegate; }
    bool setParameter(const QString& value, const QString& key);
    [[nodiscard]] QString parameter(const QString& key) const { return m_parameters.value(key).toString(); }

    bool startListening();
    bool writeAudio(const QByteArray& audio);
    // Ends the audio: the recognition runs and reports.
    void stopListening();
    // Drops a running recognition without reporting.
    void cancel();
    [[nodiscard]] bool isListening() const { return m_listening; }

    static constexpr int kErrorNoUtility = 21001;
    static constexpr int kErrorNetwork = 20001;
    static constexpr int kErrorNoAudio = 10118;

private:
    SpeechRecognizer() = default;
    void complete(int code, const QString& text);
    void finishAnswer(const BoundedReply::Answer& answer);

    SpeechRecognizerDelegate* m_delegate = nullptr;
    QVariantMap m_parameters;
    QByteArray m_audio;
    bool m_listening = false;
    QPointer<BoundedReply> m_reply;
};

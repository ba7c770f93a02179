/*
 * Collects audio between start and stop, posts it to the speech service as one request and turns
 * the JSON answer into delegate calls. The utility's app id and service address, the shared
 * recogniser and the network manager live in one static state. The utility must exist when
 * listening stops, not when it starts. Every run that is not cancelled ends in complete(), which
 * queues the final report.
 */
#include "SpeechRecognizer.h"

#include "Dispatch.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

#include <memory>

namespace {

struct SdkState {
    bool utility = false;
    QString appId;
    QUrl serviceUrl;
    std::unique_ptr<SpeechRecognizer> recognizer;
    std::unique_ptr<QNetworkAccessManager> network;
};

SdkState& sdk() {
    static SdkState state;
    return state;
}

QNetworkAccessManager& network() {
    if (!sdk().network) {
        sdk().network = std::make_unique<QNetworkAccessManager>();
        // Gone while the application is whole: Qt runs post routines first in its destructor.
        qAddPostRoutine([] { sdk().network.reset(); });
    }
    return *sdk().network;
}

} // namespace

// Reads comma-separated key=value pairs, trimming spaces: "appid=12345,x=1" gives "12345". A pair
// without exactly one "=" is skipped, and the last appid wins. Without an id it returns false and
// leaves the earlier state as it was.
bool SpeechUtility::createUtility(const QString& params) {
    QString appId;
    for (const QString& pair : params.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const auto keyValue = pair.split(QLatin1Char('='));
        if (keyValue.size() == 2 && keyValue.at(0).trimmed() == QStringLiteral("appid")) {
            appId = keyValue.at(1).trimmed();
        }
    }
    if (appId.isEmpty()) {
        return false;
    }
    sdk().utility = true;
    sdk().appId = appId;
    return true;
}

void SpeechUtility::destroy() {
    // The service address stays, so a utility created later uses it again.
    sdk().utility = false;
    sdk().appId.clear();
}

bool SpeechUtility::exists() {
    return sdk().utility;
}

QString SpeechUtility::appId() {
    return sdk().appId;
}

void SpeechUtility::setServiceUrl(const QUrl& url) {
    sdk().serviceUrl = url;
}

QUrl SpeechUtility::serviceUrl() {
    return sdk().serviceUrl;
}

SpeechRecognizer* SpeechRecognizer::sharedInstance() {
    if (!sdk().recognizer) {
        sdk().recognizer.reset(new SpeechRecognizer);
    }
    return sdk().recognizer.get();
}

void SpeechRecognizer::destroyShared() {
    if (sdk().recognizer) {
        sdk().recognizer->cancel();
    }
    sdk().recognizer.reset();
}

bool SpeechRecognizer::setParameter(const QString& value, const QString& key) {
    m_parameters.insert(key, value);
    return true;
}

bool SpeechRecognizer::startListening() {
    // Drops a run still in progress, so its answer cannot mix with the new one. Parameters stay
    // set from run to run.
    cancel();
    m_audio.clear();
    m_listening = true;
    return true;
}

bool SpeechRecognizer::writeAudio(const QByteArray& audio) {
    if (!m_listening) {
        return false;
    }
    m_audio.append(audio);
    return true;
}

void SpeechRecognizer::stopListening() {
    if (!m_listening) {
        return;
    }
    // Cleared before the checks, so a second stop does nothing and later audio is refused.
    m_listening = false;
    if (!SpeechUtility::exists()) {
        complete(kErrorNoUtility, QStringLiteral("the speech utility is not set up"));
        return;
    }
    if (m_audio.isEmpty()) {
        complete(kErrorNoAudio, QStringLiteral("no audio was written"));
        return;
    }
    // The leading slash replaces any path of the service address and keeps its host.
    QUrl url = SpeechUtility::serviceUrl().resolved(QUrl(QStringLiteral("/speech/recognize")));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("appid"), SpeechUtility::appId());
    query.addQueryItem(QStringLiteral("rate"), parameter(QStringLiteral("sample_rate")));
    url.setQuery(query);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("audio/wav"));
    // The exchange moves the audio into the request and leaves the buffer empty.
    QNetworkReply* reply = network().post(request, std::exchange(m_audio, QByteArray()));
    // The guard is a QPointer, as the answer may arrive after destroyShared() has deleted the
    // recogniser.
    m_reply = BoundedReply::take(
        reply, [guard = QPointer<SpeechRecognizer>(this)](const BoundedReply::Answer& answer) {
            if (guard) {
                guard->finishAnswer(answer);
            }
        });
}

void SpeechRecognizer::finishAnswer(const BoundedReply::Answer& answer) {
    // Forgotten first, so a delegate that calls cancel() or startListening() from its callback
    // does not abort a finished reply.
    m_reply = nullptr;
    if (!answer.ok()) {
        complete(kErrorNetwork, answer.errorString);
        return;
    }
    const QJsonObject& body = answer.object;
    // A missing or non-numeric code counts as a network error; only an explicit 0 is success.
    const int code = body.value(QStringLiteral("code")).toInt(kErrorNetwork);
    if (code != 0) {
        complete(code, body.value(QStringLiteral("msg")).toString());
        return;
    }
    const QJsonArray parts = body.value(QStringLiteral("results")).toArray();
    // Two parts give two calls, with isLast false and then true. Missing or empty results give no
    // call, only the completion.
    for (int i = 0; i < parts.size(); ++i) {
        const QString text =
            QString::fromUtf8(QJsonDocument(parts.at(i).toObject()).toJson(QJsonDocument::Compact));
        // Checked for each part, since a callback may clear the delegate.
        if (m_delegate) {
            m_delegate->onResults({QVariantMap{{text, QStringLiteral("100")}}}, i + 1 == parts.size());
        }
    }
    complete(0, {});
}

void SpeechRecognizer::complete(int code, const QString& text) {
    // The delegate always hears back later than the call that started the recognition.
    QPointer<SpeechRecognizer> self(this);
    dispatch::mainAsync(
        [self, code, text] {
            // The delegate is read when the block runs, so one replaced in the meantime gets the
            // report in place of the old one.
            if (self && self->m_delegate) {
                self->m_delegate->onCompleted(SpeechError{code, text});
            }
        },
        this);
}

void SpeechRecognizer::cancel() {
    m_listening = false;
    m_audio.clear();
    if (m_reply) {
        BoundedReply* reply = m_reply;
        // Emptied before the abort, so code that runs during it finds no reply in progress.
        m_reply = nullptr;
        reply->abort();
    }
}

#pragma once

#include "AnswerBounds.h"
#include "AnswerClock.h"

#include <QByteArray>
#include <QJsonObject>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>

#include <functional>

// One answer kept whole in memory, taken within AnswerBounds as the request layer takes its own:
// refused by its stated length or as it grows past the bound, and given its time on the Clock
// from when the request went (or from when its upload has gone). Its JSON is read on a worker
// thread. `done` runs once, on the reply's thread and always after take() has returned, unless
// abort() comes first. It owns the reply and goes by itself once it has answered.
class BoundedReply : public QObject {
    Q_OBJECT
public:
    struct Answer {
        // The reply's own error, TimeoutError when its time ran out, ProtocolFailure when it was
        // longer than its bound.
        QNetworkReply::NetworkError error = QNetworkReply::NoError;
        QString errorString;
        int status = 0;
        QByteArray body;
        QJsonObject object; // the body as a JSON object; empty when it is none
        [[nodiscard]] bool ok() const { return error == QNetworkReply::NoError; }
    };
    enum class ClockStart { AtRequest, AfterUpload };
    using Done = std::function<void(const Answer& answer)>;
    // Work on the answer that is too long for the reply's thread (turning its JSON into the
    // caller's values): runs on the worker that read the JSON, right after it, when there was a
    // body to read. It may take out of the answer what it has used. It owns what it uses.
    using Digest = std::function<void(Answer& answer)>;

    // Call on the reply's thread right after the request is made.
    static BoundedReply* take(QNetworkReply* reply, Done done, ClockStart clockStart = ClockStart::AtRequest,
                              qint64 maxBytes = AnswerBounds::kMaxBytes, Digest digest = {});
    // Ends the transfer; `done` is not called.
    void abort();

private:
    BoundedReply(QNetworkReply* reply, Done done, qint64 maxBytes, Digest digest);
    void startClock();
    void onHead();
    void onReadyRead();
    void onFinished();
    void refuse(QNetworkReply::NetworkError error, const QString& text);
    void answer(Answer answer);

    QPointer<QNetworkReply> m_reply;
    Done m_done;
    Digest m_digest;
    qint64 m_maxBytes;
    QByteArray m_body;
    AnswerClock m_clock{this};
    bool m_aborted = false;
    bool m_refused = false;
    Answer m_refusal;
};

#include "BoundedReply.h"

#include "Dispatch.h"

#include <QJsonDocument>

BoundedReply* BoundedReply::take(QNetworkReply* reply, Done done, ClockStart clockStart, qint64 maxBytes,
                                 Digest digest) {
    auto* bounded = new BoundedReply(reply, std::move(done), maxBytes, std::move(digest));
    if (clockStart == ClockStart::AtRequest) {
        bounded->startClock();
    } else {
        connect(reply, &QNetworkReply::uploadProgress, bounded, [bounded](qint64 sent, qint64 total) {
            if (total > 0 && sent == total) {
                bounded->startClock();
            }
        });
    }
    return bounded;
}

void BoundedReply::startClock() {
    m_clock.start(AnswerBounds::kMaxSeconds,
                  [this] { refuse(QNetworkReply::TimeoutError, AnswerBounds::kTimedOutText); });
}

BoundedReply::BoundedReply(QNetworkReply* reply, Done done, qint64 maxBytes, Digest digest)
    : m_reply(reply), m_done(std::move(done)), m_digest(std::move(digest)), m_maxBytes(maxBytes) {
    AnswerBounds::limitReadBuffer(reply);
    connect(reply, &QNetworkReply::metaDataChanged, this, &BoundedReply::onHead);
    connect(reply, &QIODevice::readyRead, this, &BoundedReply::onReadyRead);
    connect(reply, &QNetworkReply::finished, this, &BoundedReply::onFinished);
    // Its manager went first: there is nothing left to answer.
    connect(reply, &QObject::destroyed, this, [this] {
        m_clock.stop();
        deleteLater();
    });
}

void BoundedReply::abort() {
    m_aborted = true;
    m_clock.stop();
    if (m_reply && m_reply->isRunning()) {
        m_reply->abort(); // finishes the reply: onFinished lets this go
    }
}

void BoundedReply::onHead() {
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const auto length = AnswerBounds::statedLength(*m_reply);
    if (status != 0 && length && *length > m_maxBytes &&
        m_reply->operation() != QNetworkAccessManager::HeadOperation) {
        refuse(QNetworkReply::ProtocolFailure, AnswerBounds::kTooLongText);
    }
}

void BoundedReply::onReadyRead() {
    if (m_refused || m_aborted || !m_reply || !m_reply->isOpen()) {
        return;
    }
    if (AnswerBounds::readInto(*m_reply, m_body, m_maxBytes) < 0) {
        refuse(QNetworkReply::ProtocolFailure, AnswerBounds::kTooLongText);
    }
}

void BoundedReply::refuse(QNetworkReply::NetworkError error, const QString& text) {
    if (m_refused || m_aborted) {
        return;
    }
    m_refused = true;
    m_body = QByteArray();
    m_refusal.error = error;
    m_refusal.errorString = text;
    if (m_reply) {
        m_refusal.status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        m_reply->abort();
    }
}

void BoundedReply::onFinished() {
    m_clock.stop();
    QNetworkReply* reply = m_reply;
    reply->disconnect(this);
    reply->deleteLater();
    if (m_aborted) {
        deleteLater();
        return;
    }
    if (m_refused) {
        answer(m_refusal);
        return;
    }
    onReadyRead();
    if (m_refused) {
        answer(m_refusal);
        return;
    }
    Answer done;
    done.error = reply->error();
    done.errorString = reply->errorString();
    done.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    done.body = std::exchange(m_body, QByteArray());
    if (done.body.isEmpty()) {
        answer(std::move(done));
        return;
    }
    // Up to the bound of JSON takes its time to read: not on the thread that took it (often the
    // window's). This object stays until the worker is back.
    dispatch::globalAsync([this, digest = m_digest, done = std::move(done)]() mutable {
        done.object = QJsonDocument::fromJson(done.body).object();
        if (digest) {
            digest(done);
        }
        QMetaObject::invokeMethod(this,
                                  [this, done = std::move(done)]() mutable { answer(std::move(done)); });
    });
}

void BoundedReply::answer(Answer answer) {
    if (!m_aborted && m_done) {
        m_done(answer);
    }
    deleteLater();
}

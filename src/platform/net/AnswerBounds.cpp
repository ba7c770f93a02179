#include "AnswerBounds.h"

#include <QNetworkReply>
#include <QPointer>

void AnswerBounds::limitReadBuffer(QNetworkReply* reply) {
    // A request without a body is handed to the network's thread at once, which then reads the
    // answer as fast as it comes until the cap reaches it: set it now as well, while nothing can
    // have been read. (One with a body is handed over on a later turn: the queued call covers it.)
    reply->setReadBufferSize(kReadChunk);
    QMetaObject::invokeMethod(
        reply,
        [guard = QPointer<QNetworkReply>(reply)] {
            if (guard) {
                guard->setReadBufferSize(kReadChunk);
            }
        },
        Qt::QueuedConnection);
}

std::optional<qint64> AnswerBounds::statedLength(const QNetworkReply& reply) {
    bool known = false;
    const qint64 length = reply.rawHeader("Content-Length").toLongLong(&known);
    return known ? std::optional<qint64>(length) : std::nullopt;
}

qint64 AnswerBounds::readInto(QNetworkReply& reply, QByteArray& body, qint64 maxBytes) {
    const QByteArray data = reply.readAll();
    if (body.size() + data.size() > maxBytes) {
        body = QByteArray();
        return -1;
    }
    body += data;
    return data.size();
}

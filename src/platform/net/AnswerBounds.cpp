#include "AnswerBounds.h"

#include <QNetworkReply>
#include <QPointer>

void AnswerBounds::limitReadBuffer(QNetworkReply* reply) {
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

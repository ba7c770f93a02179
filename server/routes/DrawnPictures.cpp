/*
 * Answers with a kept PNG when there is one, else queues the drawing and answers from its result.
 * The key serves as the source too, so different pictures can be drawn side by side. Workers touch
 * m_drawnCount, which is atomic; the cache stays on the owning thread.
 */
#include "DrawnPictures.h"

#include "HttpServer.h"

#include <algorithm>

DrawnPictures::DrawnPictures(int maxJobs, qsizetype cacheBytes, QObject* parent)
    : QObject(parent), m_workshop(maxJobs, this) {
    m_kept.setMaxCost(cacheBytes);
}

void DrawnPictures::serve(const HttpReply& reply, const QString& key, Draw draw) {
    if (const QByteArray* kept = m_kept.object(key)) {
        send(reply, *kept);
        return;
    }
    const auto counted = [this, draw = std::move(draw)] {
        QByteArray bytes = draw();
        ++m_drawnCount;
        return bytes;
    };
    // Every asker of a shared run is answered here; the picture is kept once.
    const bool queued =
        m_workshop.run(key, key, counted, [this, reply, key](const PictureWorkshop::Made& made) {
            const QByteArray& bytes = made.bytes;
            if (!m_kept.contains(key)) {
                // QCache drops at once an object that costs more than its bound, so the cost is
                // capped: a picture over the bound is still kept, alone.
                m_kept.insert(key, new QByteArray(bytes), std::min(bytes.size(), m_kept.maxCost()));
            }
            send(reply, bytes);
        });
    if (!queued) {
        reply.send(503, "application/json", "{\"error\":\"busy\"}", {{"Retry-After", "1"}});
    }
}

void DrawnPictures::send(const HttpReply& reply, const QByteArray& bytes) {
    reply.send(200, "image/png", bytes, {{"Cache-Control", "max-age=86400"}});
}

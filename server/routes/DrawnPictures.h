#pragma once

#include "PictureWorkshop.h"

#include <QByteArray>
#include <QCache>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>

class HttpReply;

// Pictures drawn on request (demo goods pictures, static maps): drawn in a workshop off the
// answering thread, a few at once and a bounded number waiting, and kept within a bound on their
// bytes for the next asker. A picture asked again while it is drawn is drawn once for both.
class DrawnPictures : public QObject {
public:
    // Makes the PNG bytes of one picture; runs on a worker thread.
    using Draw = std::function<QByteArray()>;

    DrawnPictures(int maxJobs, qsizetype cacheBytes, QObject* parent = nullptr);

    // Answers with the picture kept under key, else with what draw makes of it once it is done;
    // 503 with Retry-After when the workshop holds its bound of jobs.
    void serve(const HttpReply& reply, const QString& key, Draw draw);

    // The pictures waiting or being drawn, and those drawn so far.
    [[nodiscard]] int drawing() const { return m_workshop.jobCount(); }
    [[nodiscard]] int drawn() const { return m_drawnCount.load(); }

private:
    static void send(const HttpReply& reply, const QByteArray& bytes);

    QCache<QString, QByteArray> m_kept;
    std::atomic<int> m_drawnCount{0}; // counted by the workers
    PictureWorkshop m_workshop;
};

#pragma once

#include "HttpServer.h"

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QTimer>

#include <vector>

// Writes a response body made of literal pieces and ranges of one file, a piece at a time: at
// most kMaxQueuedBytes wait in the connection (the next piece goes when the peer has taken some),
// and a throttled body goes out bytesPerSecond at a time. Deletes itself when done or when the
// peer has gone.
class FileSender : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxQueuedBytes = 1024 * 1024;
    static constexpr qint64 kPieceBytes = 256 * 1024;

    struct Segment {
        QByteArray literal; // written as it is when not empty
        qint64 offset = 0;  // else this range of the file
        qint64 length = 0;
    };

    // The status line and headers must have gone out already; the file must be open.
    static void start(const HttpReply& reply, std::unique_ptr<QFile> file, std::vector<Segment> segments,
                      qint64 bytesPerSecond, QObject* parent);

private:
    FileSender(const HttpReply& reply, std::unique_ptr<QFile> file, std::vector<Segment> segments,
               qint64 bytesPerSecond, QObject* parent);
    void pump(qint64 budget);

    HttpReply m_reply;
    std::unique_ptr<QFile> m_file;
    std::vector<Segment> m_segments;
    size_t m_index = 0;
    qint64 m_doneInSegment = 0;
    qint64 m_bytesPerSecond = 0;
    bool m_pumping = false;
    QTimer m_tick;
};

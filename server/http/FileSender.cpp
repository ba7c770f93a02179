/*
 * Feeds the segments of a response to the connection in order, each pump() going on from the
 * segment and offset where the last one stopped. Without a rate, the constructor pumps once and
 * the socket's bytesWritten signal drives the rest; with one, only the timer does. start() keeps
 * no pointer, so the object ends through its own deleteLater() or with its parent.
 */
#include "FileSender.h"

#include <QScopedValueRollback>
#include <QTcpSocket>

#include <algorithm>
#include <limits>

namespace {

constexpr int kThrottleTicksPerSecond = 10;

} // namespace

void FileSender::start(const HttpReply& reply, std::unique_ptr<QFile> file, std::vector<Segment> segments,
                       qint64 bytesPerSecond, QObject* parent) {
    new FileSender(reply, std::move(file), std::move(segments), bytesPerSecond, parent);
}

FileSender::FileSender(const HttpReply& reply, std::unique_ptr<QFile> file, std::vector<Segment> segments,
                       qint64 bytesPerSecond, QObject* parent)
    : QObject(parent), m_reply(reply), m_file(std::move(file)), m_segments(std::move(segments)),
      m_bytesPerSecond(bytesPerSecond) {
    QTcpSocket* socket = m_reply.connection();
    if (!socket) {
        deleteLater();
        return;
    }
    connect(socket, &QObject::destroyed, this, &QObject::deleteLater);
    connect(socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    if (m_bytesPerSecond > 0) {
        // A rate of 1000000 gives 100000 bytes every 100 ms. The floor of 1 matters below 10 a
        // second, where the division gives 0 and nothing would ever go out.
        connect(&m_tick, &QTimer::timeout, this,
                [this] { pump(std::max<qint64>(1, m_bytesPerSecond / kThrottleTicksPerSecond)); });
        m_tick.start(1000 / kThrottleTicksPerSecond);
        return;
    }
    connect(socket, &QTcpSocket::bytesWritten, this, [this] { pump(std::numeric_limits<qint64>::max()); });
    pump(std::numeric_limits<qint64>::max());
}

void FileSender::pump(qint64 budget) {
    if (m_pumping) {
        return; // a write flushes, and the socket tells of what it wrote from inside it
    }
    const QScopedValueRollback pumping(m_pumping, true);
    if (m_reply.headOnly()) {
        m_index = m_segments.size(); // the answer to a HEAD request: nothing of the file goes out
    }
    while (budget > 0 && m_index < m_segments.size()) {
        if (!m_reply.alive()) {
            deleteLater();
            return;
        }
        // The position is kept, so the next signal or tick goes on from here.
        if (m_reply.pendingBytes() >= kMaxQueuedBytes) {
            return;
        }
        const Segment& segment = m_segments[m_index];
        const bool literal = !segment.literal.isEmpty();
        const qint64 total = literal ? segment.literal.size() : segment.length;
        // Unthrottled, a range of 600000 bytes goes out as 262144, 262144 and 75712.
        const qint64 size = std::min({kPieceBytes, budget, total - m_doneInSegment});
        QByteArray piece;
        if (literal) {
            piece = segment.literal.mid(m_doneInSegment, size);
        } else if (m_file->seek(segment.offset + m_doneInSegment)) {
            piece = m_file->read(size);
        }
        if (piece.isEmpty()) {
            // The file shrank under us: the peer sees a short body and the connection ends.
            m_reply.connection()->disconnectFromHost();
            deleteLater();
            return;
        }
        m_reply.writeBody(piece);
        // Counted by what was read, not asked for: after a short read the next round seeks to the
        // first byte not yet sent.
        budget -= piece.size();
        m_doneInSegment += piece.size();
        if (m_doneInSegment == total) {
            ++m_index;
            m_doneInSegment = 0;
        }
    }
    if (m_index == m_segments.size()) {
        // Deletion waits for the event loop, so the timer is stopped now.
        m_tick.stop();
        deleteLater();
    }
}

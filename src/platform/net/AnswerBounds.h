#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class QNetworkReply;

// How far an answer kept in memory is taken: at most kMaxBytes, refused by its stated length or
// as soon as it grows past, read from the socket in pieces of kReadChunk, and whole within
// kMaxSeconds of its clock's start (see AnswerClock), however it trickles.
class AnswerBounds {
public:
    // The platform's largest answer, a page of contacts, stays far below it.
    static constexpr qint64 kMaxBytes = 8 * 1024 * 1024;
    // The transfer time-out only ends an answer that stops altogether.
    static constexpr double kMaxSeconds = 60.0;
    // Large enough for few system calls and thread hand-overs, small enough to stay in the
    // processor's cache. The cap matters most on the network stack's own thread: left alone, it
    // reads whatever has piled up into a fresh array (megabytes when the reader is slow to run,
    // gigabytes from a server that sends without end), which the allocator maps anew each time
    // and the kernel then faults in page by page; arrays of one bounded size are reused instead,
    // and an answer's bound is checked before more of it is read.
    static constexpr qsizetype kReadChunk = 256 * 1024;
    inline static const QString kTooLongText = QStringLiteral("返回内容超出上限");
    inline static const QString kTimedOutText = QStringLiteral("请求超时");

    // Caps the reply's read buffer at kReadChunk. Call it on the reply's thread right after the
    // request is made, before the thread returns to its loop: a request without a body is already
    // on the network stack's thread, which takes the cap at once; one with a body gets there on
    // the next turn, when the cap is set again. A cap that comes after the answer has begun finds
    // it read without pause or bound.
    static void limitReadBuffer(QNetworkReply* reply);
    // The length the head states, when it states one plainly.
    [[nodiscard]] static std::optional<qint64> statedLength(const QNetworkReply& reply);
    // Appends what is waiting to body and answers how many bytes that was; -1, with body
    // cleared and nothing more read, when body would pass maxBytes.
    static qint64 readInto(QNetworkReply& reply, QByteArray& body, qint64 maxBytes);
};

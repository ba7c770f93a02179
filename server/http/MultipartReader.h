#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

// Splits a multipart/form-data body into parts as it arrives, in pieces of any size, holding no
// more than one part's headers and a delimiter's length of data at a time. Each event answers
// whether to go on; a refused event or a malformed body stops the reader for good.
class MultipartReader {
public:
    static constexpr qsizetype kMaxPartHeadBytes = 8 * 1024;
    static constexpr qsizetype kMaxBoundaryBytes = 70;

    struct Events {
        std::function<bool(const QString& name, const QString& fileName)> partBegins;
        std::function<bool(QByteArrayView data)> partData;
        std::function<bool()> partEnds;
    };

    // The boundary of a multipart/form-data content type; empty for any other or a bad one.
    static QByteArray boundaryOf(const QByteArray& contentType);

    MultipartReader(const QByteArray& boundary, Events events);

    // False once the body is malformed or an event has refused.
    bool feed(QByteArrayView bytes);
    [[nodiscard]] bool complete() const { return m_state == State::Done; }
    [[nodiscard]] bool failed() const { return m_state == State::Failed; }

private:
    enum class State { Preamble, AfterDelimiter, PartHead, PartBody, Done, Failed };

    // Each consumes what it can from m_buffer; false when it needs more bytes.
    bool readPreamble();
    bool readAfterDelimiter();
    bool readPartHead();
    bool readPartBody();
    bool fail();

    QByteArray m_delimiter; // "--" + boundary
    QByteArray m_bodyEnd;   // "\r\n--" + boundary
    Events m_events;
    State m_state = State::Preamble;
    QByteArray m_buffer;
};

#include "MultipartReader.h"

#include <QList>

#include <optional>

namespace {

// Reads name="..." style attributes of a Content-Disposition header: empty when absent, nullopt
// when the value never ends (a line break inside a quoted name, say).
std::optional<QString> attribute(const QByteArray& header, const QByteArray& key) {
    const QByteArray marker = key + "=\"";
    qsizetype start = header.indexOf(marker);
    // "name" must not match the tail of "filename".
    while (start > 0 && header.at(start - 1) != ' ' && header.at(start - 1) != ';') {
        start = header.indexOf(marker, start + 1);
    }
    if (start < 0) {
        return QString();
    }
    const qsizetype valueStart = start + marker.size();
    const qsizetype end = header.indexOf('"', valueStart);
    if (end < 0) {
        return std::nullopt;
    }
    return QString::fromUtf8(header.mid(valueStart, end - valueStart));
}

} // namespace

QByteArray MultipartReader::boundaryOf(const QByteArray& contentType) {
    const QList<QByteArray> pieces = contentType.split(';');
    if (pieces.first().trimmed().compare("multipart/form-data", Qt::CaseInsensitive) != 0) {
        return {};
    }
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const QByteArray piece = pieces.at(i).trimmed();
        if (piece.left(9).compare("boundary=", Qt::CaseInsensitive) != 0) {
            continue;
        }
        QByteArray value = piece.mid(9);
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) {
            value = value.mid(1, value.size() - 2);
        }
        return value.size() <= kMaxBoundaryBytes ? value : QByteArray();
    }
    return {};
}

MultipartReader::MultipartReader(const QByteArray& boundary, Events events)
    : m_delimiter("--" + boundary), m_bodyEnd("\r\n--" + boundary), m_events(std::move(events)) {
    if (boundary.isEmpty()) {
        m_state = State::Failed;
    }
}

bool MultipartReader::feed(QByteArrayView bytes) {
    if (m_state == State::Failed) {
        return false;
    }
    if (m_state == State::Done) {
        return true; // the epilogue is ignored
    }
    m_buffer.append(bytes);
    bool progress = true;
    while (progress) {
        switch (m_state) {
        case State::Preamble:
            progress = readPreamble();
            break;
        case State::AfterDelimiter:
            progress = readAfterDelimiter();
            break;
        case State::PartHead:
            progress = readPartHead();
            break;
        case State::PartBody:
            progress = readPartBody();
            break;
        case State::Done:
            m_buffer.clear();
            return true;
        case State::Failed:
            return false;
        }
    }
    return m_state != State::Failed;
}

bool MultipartReader::readPreamble() {
    const qsizetype at = m_buffer.indexOf(m_delimiter);
    if (at < 0) {
        // Only a possible start of the delimiter is kept.
        m_buffer.remove(0, std::max<qsizetype>(0, m_buffer.size() - (m_delimiter.size() - 1)));
        return false;
    }
    m_buffer.remove(0, at + m_delimiter.size());
    m_state = State::AfterDelimiter;
    return true;
}

bool MultipartReader::readAfterDelimiter() {
    if (m_buffer.size() < 2) {
        return false;
    }
    if (m_buffer.startsWith("--")) {
        m_state = State::Done;
        return true;
    }
    if (!m_buffer.startsWith("\r\n")) {
        return fail();
    }
    m_buffer.remove(0, 2);
    m_state = State::PartHead;
    return true;
}

bool MultipartReader::readPartHead() {
    qsizetype headEnd = 0;
    qsizetype bodyStart = 0;
    if (m_buffer.startsWith("\r\n")) {
        bodyStart = 2; // a part without headers
    } else {
        headEnd = m_buffer.indexOf("\r\n\r\n");
        if (headEnd < 0) {
            return m_buffer.size() > kMaxPartHeadBytes ? fail() : false;
        }
        bodyStart = headEnd + 4;
    }
    if (headEnd > kMaxPartHeadBytes) {
        return fail();
    }
    std::optional<QString> name = QString();
    std::optional<QString> fileName = QString();
    for (const QByteArray& line : m_buffer.left(headEnd).split('\n')) {
        if (line.trimmed().toLower().startsWith("content-disposition:")) {
            name = attribute(line, "name");
            fileName = attribute(line, "filename");
        }
    }
    if (!name || !fileName) {
        return fail();
    }
    m_buffer.remove(0, bodyStart);
    m_state = State::PartBody;
    return m_events.partBegins(*name, *fileName) ? true : fail();
}

bool MultipartReader::readPartBody() {
    const qsizetype end = m_buffer.indexOf(m_bodyEnd);
    if (end < 0) {
        // Everything but a possible start of the delimiter is the part's data.
        const qsizetype safe = m_buffer.size() - (m_bodyEnd.size() - 1);
        if (safe > 0) {
            if (!m_events.partData(QByteArrayView(m_buffer).first(safe))) {
                return fail();
            }
            m_buffer.remove(0, safe);
        }
        return false;
    }
    if ((end > 0 && !m_events.partData(QByteArrayView(m_buffer).first(end))) || !m_events.partEnds()) {
        return fail();
    }
    m_buffer.remove(0, end + m_bodyEnd.size());
    m_state = State::AfterDelimiter;
    return true;
}

bool MultipartReader::fail() {
    m_state = State::Failed;
    m_buffer.clear();
    return false;
}

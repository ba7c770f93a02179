#include "ClientFrameReader.h"

#include <algorithm>
#include <limits>

namespace {

constexpr quint64 kMaskKeyBytes = 4;
constexpr unsigned char kTextOpcode = 0x1;
constexpr unsigned char kBinaryMessageOpcode = 0x2;
constexpr unsigned char kCloseOpcode = 0x8;

// The codes a peer may close with, as Qt's WebSocket takes them.
bool isSendableCloseCode(int code) {
    return code >= 1000 && code < 5000 && code != 1004 && code != 1005 && code != 1006 &&
           (code < 1012 || code >= 3000);
}

} // namespace

bool ClientFrameReader::read(const char* data, qsizetype size) {
    m_textStarts.clear();
    qsizetype at = 0;
    while (at < size && !m_failed) {
        switch (m_step) {
        case Step::First:
            // Opcode and flags are the WebSocket's own business; only the mask bit is checked here.
            m_headerStart = m_read + quint64(at);
            m_frameStarts.push_back(m_headerStart);
            if ((static_cast<unsigned char>(data[at]) & 0x0f) == kTextOpcode) {
                m_textStarts.push_back(at);
            } else if ((static_cast<unsigned char>(data[at]) & 0x0f) == kBinaryMessageOpcode) {
                // Text frames reach the WebSocket retyped as binary ones (MaskCheckingSocket):
                // one sent as binary would pass for text, so it is refused before it gets there.
                m_refusedBinary = true;
                m_failed = true;
                break;
            }
            m_close = (static_cast<unsigned char>(data[at]) & 0x0f) == kCloseOpcode;
            m_closeHeadBytes = 0;
            ++at;
            m_step = Step::Second;
            break;
        case Step::Second: {
            const auto byte = static_cast<unsigned char>(data[at++]);
            if ((byte & 0x80) == 0) {
                m_failed = true;
                break;
            }
            const unsigned length = byte & 0x7f;
            m_length = 0;
            if (length == 126 || length == 127) {
                m_lengthBytes = length == 126 ? 2 : 8;
                m_step = Step::Length;
            } else {
                m_length = length;
                m_rest = kMaskKeyBytes + length;
                m_step = Step::Rest;
            }
            break;
        }
        case Step::Length:
            m_length = (m_length << 8) | static_cast<unsigned char>(data[at++]);
            if (--m_lengthBytes == 0) {
                // A length this large is refused by the WebSocket itself; it only must not wrap here.
                m_rest = m_length > std::numeric_limits<quint64>::max() - kMaskKeyBytes
                             ? std::numeric_limits<quint64>::max()
                             : m_length + kMaskKeyBytes;
                m_step = Step::Rest;
            }
            break;
        case Step::Rest: {
            if (m_close && m_length >= 2 && m_closeHeadBytes < int(sizeof m_closeHead)) {
                m_closeHead[m_closeHeadBytes++] = static_cast<unsigned char>(data[at++]);
                --m_rest;
                if (m_closeHeadBytes == int(sizeof m_closeHead)) {
                    const int code =
                        (m_closeHead[4] ^ m_closeHead[0]) << 8 | (m_closeHead[5] ^ m_closeHead[1]);
                    if (!isSendableCloseCode(code)) {
                        m_refusedCloseCode = code;
                        m_failed = true;
                        break;
                    }
                }
                if (m_rest == 0) {
                    m_step = Step::First;
                }
                break;
            }
            const quint64 taken = std::min<quint64>(m_rest, quint64(size - at));
            at += qsizetype(taken);
            m_rest -= taken;
            if (m_rest == 0) {
                m_step = Step::First;
            }
            break;
        }
        }
    }
    m_read += quint64(at);
    return !m_failed;
}

quint64 ClientFrameReader::cleared() const {
    return m_failed || m_step == Step::Second ? m_headerStart : m_read;
}

void ClientFrameReader::passed(quint64 position) {
    m_passed = position;
    while (!m_frameStarts.empty() && m_frameStarts.front() < position) {
        m_frameStarts.pop_front();
    }
}

quint64 ClientFrameReader::restOfFrame() const {
    const quint64 end = m_frameStarts.empty() ? m_read : m_frameStarts.front();
    return end > m_passed ? end - m_passed : 0;
}

bool ClientFrameReader::frameEndAhead() const {
    return (!m_frameStarts.empty() && m_frameStarts.back() > m_passed) ||
           (m_step == Step::First && m_read > m_passed);
}

#include "ClientFrameReader.h"

#include <algorithm>
#include <limits>

namespace {

constexpr int kMaskKeyBytes = 4;
constexpr unsigned char kReservedBits = 0x70;
constexpr unsigned char kContinuationOpcode = 0x0;
constexpr unsigned char kTextOpcode = 0x1;
constexpr unsigned char kBinaryMessageOpcode = 0x2;
constexpr unsigned char kCloseOpcode = 0x8;
// Payload bytes unmasked at a time, to be looked at.
constexpr qsizetype kUnmaskChunk = 256;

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
        case Step::First: {
            // Only what the server must refuse before the WebSocket reads the frame is looked at;
            // the rest of the header (reserved opcodes, control frames' rules) is its own business.
            const auto byte = static_cast<unsigned char>(data[at]);
            const unsigned char opcode = byte & 0x0f;
            m_headerStart = m_read + quint64(at);
            m_frameStarts.push_back(m_headerStart);
            if ((byte & kReservedBits) != 0) {
                // A protocol error whatever the frame's kind: checked before the binary refusal.
                m_failed = true;
                break;
            }
            if (opcode == kBinaryMessageOpcode) {
                // Text frames reach the WebSocket retyped as binary ones (MaskCheckingSocket):
                // one sent as binary would pass for text, so it is refused before it gets there.
                m_refusedBinary = true;
                m_failed = true;
                break;
            }
            if (opcode == kTextOpcode) {
                m_textStarts.push_back(at);
                m_textMessage = true;
                m_text.restart();
            }
            m_fin = (byte & 0x80) != 0;
            m_close = opcode == kCloseOpcode;
            // Control frames may come between the frames of a text message.
            m_textFrame = m_textMessage && (opcode == kTextOpcode || opcode == kContinuationOpcode);
            m_maskBytes = 0;
            m_payloadRead = 0;
            ++at;
            m_step = Step::Second;
            break;
        }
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
        case Step::Rest:
            at += readRest(data + at, size - at);
            break;
        }
    }
    m_read += quint64(at);
    return !m_failed;
}

qsizetype ClientFrameReader::readRest(const char* data, qsizetype size) {
    qsizetype at = 0;
    while (m_maskBytes < kMaskKeyBytes && at < size) {
        m_mask[m_maskBytes++] = static_cast<unsigned char>(data[at++]);
        --m_rest;
    }
    const qsizetype taken = qsizetype(std::min<quint64>(m_rest, quint64(size - at)));
    if (m_close || m_textFrame) {
        unsigned char plain[kUnmaskChunk];
        for (qsizetype done = 0; done < taken && !m_failed; done += kUnmaskChunk) {
            const qsizetype count = std::min(kUnmaskChunk, taken - done);
            for (qsizetype i = 0; i < count; ++i) {
                plain[i] = static_cast<unsigned char>(data[at + done + i]) ^ m_mask[(m_payloadRead + i) % 4];
            }
            if (m_close) {
                takeCloseCode(plain, count);
            } else {
                takeText(plain, count);
            }
            m_payloadRead += quint64(count);
        }
    } else {
        m_payloadRead += quint64(taken);
    }
    at += taken;
    m_rest -= quint64(taken);
    if (m_rest == 0 && !m_failed) {
        endFrame();
    }
    return at;
}

void ClientFrameReader::takeCloseCode(const unsigned char* payload, qsizetype size) {
    // A close with a one-byte body is the WebSocket's to refuse.
    if (m_length < 2 || m_payloadRead >= 2) {
        return;
    }
    for (qsizetype i = 0; i < size && m_payloadRead + quint64(i) < 2; ++i) {
        m_closeCode[m_payloadRead + quint64(i)] = payload[i];
    }
    if (m_payloadRead + quint64(size) >= 2) {
        const int code = m_closeCode[0] << 8 | m_closeCode[1];
        if (!isSendableCloseCode(code)) {
            m_refusedCloseCode = code;
            m_failed = true;
        }
    }
}

void ClientFrameReader::takeText(const unsigned char* payload, qsizetype size) {
    if (!m_text.take(QByteArrayView(payload, size))) {
        m_refusedText = true;
        m_failed = true;
    }
}

void ClientFrameReader::endFrame() {
    if (m_textFrame && m_fin) {
        m_textMessage = false;
        if (!m_text.whole()) {
            m_refusedText = true;
            m_failed = true;
            return;
        }
    }
    m_step = Step::First;
}

quint64 ClientFrameReader::cleared() const {
    return m_failed || m_step == Step::Second ? m_headerStart : m_read;
}

quint64 ClientFrameReader::wholeFrames(quint64 gatherLimit) const {
    if (m_failed) {
        return m_headerStart;
    }
    const bool passesAsItComes = m_step == Step::Rest && m_length > gatherLimit;
    return m_step == Step::First || passesAsItComes ? m_read : m_headerStart;
}

quint64 ClientFrameReader::nextFrameBytes() const {
    if (m_frameStarts.empty() || m_frameStarts.front() != m_passed) {
        return 0;
    }
    return (m_frameStarts.size() > 1 ? m_frameStarts[1] : m_read) - m_passed;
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

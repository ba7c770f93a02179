#include "Utf8Stream.h"

bool Utf8Stream::take(QByteArrayView piece) {
    for (const char c : piece) {
        if (m_failed) {
            break;
        }
        const auto byte = static_cast<unsigned char>(c);
        if (m_needed > 0) {
            if (byte < m_low || byte > m_high) {
                m_failed = true;
                break;
            }
            --m_needed;
            m_low = 0x80;
            m_high = 0xbf;
            continue;
        }
        m_low = 0x80;
        m_high = 0xbf;
        if (byte < 0x80) {
            continue;
        }
        if (byte >= 0xc2 && byte <= 0xdf) {
            m_needed = 1;
        } else if (byte >= 0xe0 && byte <= 0xef) {
            m_needed = 2;
            // No overlong forms below U+0800, no surrogates.
            m_low = byte == 0xe0 ? 0xa0 : 0x80;
            m_high = byte == 0xed ? 0x9f : 0xbf;
        } else if (byte >= 0xf0 && byte <= 0xf4) {
            m_needed = 3;
            // No overlong forms below U+10000, nothing past U+10FFFF.
            m_low = byte == 0xf0 ? 0x90 : 0x80;
            m_high = byte == 0xf4 ? 0x8f : 0xbf;
        } else {
            m_failed = true;
        }
    }
    return !m_failed;
}

#pragma once

#include <QByteArrayView>

// Checks UTF-8 text that comes in pieces cut anywhere, even inside a character: a WebSocket may
// end a frame there. It fails at the first byte no continuation could make valid (a stray or
// missing continuation byte, an overlong form, a surrogate, a code point past U+10FFFF), not
// only once the text is whole.
class Utf8Stream {
public:
    // Takes the next piece; false from the first byte that cannot belong to valid UTF-8 on.
    bool take(QByteArrayView piece);
    // What was taken ends on a whole character (and nothing failed).
    [[nodiscard]] bool whole() const { return !m_failed && m_needed == 0; }
    void restart() { *this = Utf8Stream(); }

private:
    int m_needed = 0;        // continuation bytes still to come for the character under way
    unsigned char m_low = 0; // the range the next continuation byte must fall in
    unsigned char m_high = 0;
    bool m_failed = false;
};

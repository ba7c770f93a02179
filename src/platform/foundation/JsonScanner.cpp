#include "JsonScanner.h"

namespace {

bool isHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

bool isLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

bool isSurrogate(char16_t c) {
    return (c & 0xF800) == 0xD800;
}

int hexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') {
        return c - u'0';
    }
    if (c >= u'a' && c <= u'f') {
        return c - u'a' + 10;
    }
    if (c >= u'A' && c <= u'F') {
        return c - u'A' + 10;
    }
    return -1;
}

} // namespace

bool JsonScanner::atEnd() {
    skipSpace();
    return m_pos == m_text.size();
}

bool JsonScanner::take(char16_t c) {
    skipSpace();
    if (m_pos < m_text.size() && m_text[m_pos] == c) {
        ++m_pos;
        return true;
    }
    return false;
}

bool JsonScanner::next(char16_t c) {
    skipSpace();
    return m_pos < m_text.size() && m_text[m_pos] == c;
}

bool JsonScanner::takeWord(QLatin1StringView word) {
    skipSpace();
    // The first character settles it for every caller's words, at no cost.
    if (m_pos < m_text.size() && m_text[m_pos] == word.front() && m_text.mid(m_pos).startsWith(word)) {
        m_pos += word.size();
        return true;
    }
    return false;
}

std::optional<QString> JsonScanner::string(const QString* (*known)(QStringView)) {
    if (!take(u'"')) {
        return std::nullopt;
    }
    // First the extent and whether anything is escaped, then one allocation: a pushed text
    // is mostly escaped quotes, and appending around each of them cost more than the rest.
    const qsizetype start = m_pos;
    bool escaped = false;
    while (m_pos < m_text.size()) {
        const char16_t c = m_text[m_pos].unicode();
        // Most characters stand for themselves: one test for them, the rest below.
        if (c >= 0x20 && c != u'"' && c != u'\\' && !isSurrogate(c)) {
            ++m_pos;
            continue;
        }
        if (c == u'"') {
            break;
        }
        if (c < 0x20) {
            return std::nullopt;
        }
        if (c == u'\\') {
            escaped = true;
            m_pos += 2; // an escape never ends the text; what it holds is checked below
            continue;
        }
        if (isHighSurrogate(c) && m_pos + 1 < m_text.size() && isLowSurrogate(m_text[m_pos + 1].unicode())) {
            m_pos += 2;
            continue;
        }
        if (isHighSurrogate(c) || isLowSurrogate(c)) {
            return std::nullopt;
        }
        ++m_pos;
    }
    if (m_pos >= m_text.size()) {
        return std::nullopt;
    }
    const qsizetype end = m_pos;
    ++m_pos; // the closing quote
    if (!escaped) {
        const QStringView text = m_text.mid(start, end - start);
        if (const QString* shared = known ? known(text) : nullptr) {
            return *shared;
        }
        return text.toString();
    }
    QString out(end - start, Qt::Uninitialized); // an escape is never shorter in the text
    QChar* write = out.data();
    for (qsizetype i = start; i < end;) {
        const char16_t c = m_text[i].unicode();
        if (c != u'\\') {
            *write++ = QChar(c);
            ++i;
            continue;
        }
        if (!escape(i, end, write)) {
            return std::nullopt;
        }
    }
    out.truncate(write - out.constData());
    return out;
}

std::optional<qint64> JsonScanner::integer(int maxDigits) {
    skipSpace();
    const qsizetype start = m_pos;
    qsizetype pos = m_pos;
    if (pos < m_text.size() && m_text[pos] == u'-') {
        ++pos;
    }
    const qsizetype digitsStart = pos;
    while (pos < m_text.size() && m_text[pos] >= u'0' && m_text[pos] <= u'9') {
        ++pos;
    }
    const qsizetype digits = pos - digitsStart;
    if (digits == 0 || digits > maxDigits || (digits > 1 && m_text[digitsStart] == u'0')) {
        return std::nullopt;
    }
    if (pos < m_text.size() && (m_text[pos] == u'.' || m_text[pos] == u'e' || m_text[pos] == u'E')) {
        return std::nullopt;
    }
    // Accumulated towards the negative end, which holds one more value than the positive one.
    const bool negative = digitsStart != start;
    qint64 value = 0;
    for (qsizetype i = digitsStart; i < pos; ++i) {
        const int digit = m_text[i].unicode() - u'0';
        if (__builtin_mul_overflow(value, 10, &value) || __builtin_sub_overflow(value, digit, &value)) {
            return std::nullopt;
        }
    }
    if (!negative && __builtin_mul_overflow(value, -1, &value)) {
        return std::nullopt;
    }
    m_pos = pos;
    return value;
}

void JsonScanner::skipSpace() {
    while (m_pos < m_text.size()) {
        const char16_t c = m_text[m_pos].unicode();
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r') {
            return;
        }
        ++m_pos;
    }
}

// At a backslash at i (before end): writes what the escape stands for and moves i past it.
bool JsonScanner::escape(qsizetype& i, qsizetype end, QChar*& write) const {
    if (i + 1 >= end) {
        return false;
    }
    const char16_t c = m_text[i + 1].unicode();
    i += 2;
    switch (c) {
    case u'"':
    case u'\\':
    case u'/':
        *write++ = QChar(c);
        return true;
    case u'b':
        *write++ = u'\b';
        return true;
    case u'f':
        *write++ = u'\f';
        return true;
    case u'n':
        *write++ = u'\n';
        return true;
    case u'r':
        *write++ = u'\r';
        return true;
    case u't':
        *write++ = u'\t';
        return true;
    case u'u':
        break;
    default:
        return false;
    }
    const int unit = hexUnit(i, end);
    if (unit < 0 || isLowSurrogate(char16_t(unit))) {
        return false;
    }
    if (!isHighSurrogate(char16_t(unit))) {
        *write++ = QChar(char16_t(unit));
        return true;
    }
    // Only a pair stands for a character; a lone half is left to QJsonDocument.
    if (i + 1 >= end || m_text[i] != u'\\' || m_text[i + 1] != u'u') {
        return false;
    }
    i += 2;
    const int low = hexUnit(i, end);
    if (low < 0 || !isLowSurrogate(char16_t(low))) {
        return false;
    }
    *write++ = QChar(char16_t(unit));
    *write++ = QChar(char16_t(low));
    return true;
}

int JsonScanner::hexUnit(qsizetype& i, qsizetype end) const {
    if (i + 4 > end) {
        return -1;
    }
    int unit = 0;
    for (int k = 0; k < 4; ++k) {
        const int digit = hexValue(m_text[i + k].unicode());
        if (digit < 0) {
            return -1;
        }
        unit = unit * 16 + digit;
    }
    i += 4;
    return unit;
}

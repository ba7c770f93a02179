/*
 * Builds JSON text by appending to the caller's string: a value is copied in runs of ordinary
 * characters, with an escape put in wherever a quote, backslash or control character ends a run.
 */
#include "JsonText.h"

namespace {

// The escape of a character that may not stand as it is inside a JSON string, or null.
const char16_t* shortEscape(char16_t c) {
    switch (c) {
    case u'"':
        return u"\\\"";
    case u'\\':
        return u"\\\\";
    case u'\b':
        return u"\\b";
    case u'\f':
        return u"\\f";
    case u'\n':
        return u"\\n";
    case u'\r':
        return u"\\r";
    case u'\t':
        return u"\\t";
    default:
        return nullptr;
    }
}

} // namespace

void JsonText::appendString(QString& out, QStringView text) {
    out.reserve(out.size() + text.size() + 2);
    out += u'"';
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x20 && c != u'"' && c != u'\\') {
            continue;
        }
        out += text.mid(runStart, i - runStart);
        runStart = i + 1;
        if (const char16_t* escape = shortEscape(c)) {
            out += QStringView(escape);
        } else {
            static constexpr char16_t kHex[] = u"0123456789abcdef";
            // Quotes and backslashes have short escapes, so only control characters below 0x20 get
            // here and the first two digits stay zero: 0x1f has high digit 1 and low digit f,
            // giving 001f. The array has no terminator, hence the explicit length.
            const char16_t unicodeEscape[] = {u'\\', u'u', u'0', u'0', kHex[c >> 4], kHex[c & 0xf]};
            out += QStringView(unicodeEscape, 6);
        }
    }
    out += text.mid(runStart);
    out += u'"';
}

void JsonText::appendKey(QString& out, QLatin1StringView key) {
    out += u'"';
    out += key;
    out += QLatin1StringView("\":");
}

#include "FlatJsonObject.h"

#include <QJsonValue>

#include <limits>

namespace {

bool isHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

bool isLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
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

// The member names and frame types that every frame carries: handed out as shared static texts
// instead of being allocated again for each frame.
const QString* frameWord(QStringView text) {
    static const QString kWords[] = {
        QStringLiteral("t"),     QStringLiteral("id"),   QStringLiteral("code"),
        QStringLiteral("data"),  QStringLiteral("text"), QStringLiteral("state"),
        QStringLiteral("reply"), QStringLiteral("push"), QStringLiteral("other_login"),
    };
    constexpr qsizetype kLongestWord = 11;
    if (text.size() > kLongestWord) {
        return nullptr;
    }
    for (const QString& word : kWords) {
        if (word == text) {
            return &word;
        }
    }
    return nullptr;
}

// A strict reader of the flat shape. Every doubt (a value of another type, a lone surrogate, a
// duplicate key) ends the read, and the caller leaves the text to QJsonDocument.
class Reader {
public:
    explicit Reader(QStringView text) : m_text(text) {}

    [[nodiscard]] bool atEnd() {
        skipSpace();
        return m_pos == m_text.size();
    }

    bool take(char16_t c) {
        skipSpace();
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

    [[nodiscard]] bool next(char16_t c) {
        skipSpace();
        return m_pos < m_text.size() && m_text[m_pos] == c;
    }

    std::optional<QString> string() {
        if (!take(u'"')) {
            return std::nullopt;
        }
        // First the extent and whether anything is escaped, then one allocation: a pushed text
        // is mostly escaped quotes, and appending around each of them cost more than the rest.
        const qsizetype start = m_pos;
        bool escaped = false;
        while (m_pos < m_text.size()) {
            const char16_t c = m_text[m_pos].unicode();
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
            if (isHighSurrogate(c) && m_pos + 1 < m_text.size() &&
                isLowSurrogate(m_text[m_pos + 1].unicode())) {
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
            if (const QString* known = frameWord(text)) {
                return *known;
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

    // An integer literal; false on any other value. A literal outside int leaves number empty,
    // as toInt() reads it.
    bool integer(std::optional<int>& number) {
        skipSpace();
        const qsizetype start = m_pos;
        if (m_pos < m_text.size() && m_text[m_pos] == u'-') {
            ++m_pos;
        }
        const qsizetype digitsStart = m_pos;
        while (m_pos < m_text.size() && m_text[m_pos] >= u'0' && m_text[m_pos] <= u'9') {
            ++m_pos;
        }
        const qsizetype digits = m_pos - digitsStart;
        if (digits == 0 || digits > 18 || (digits > 1 && m_text[digitsStart] == u'0')) {
            return false;
        }
        if (m_pos < m_text.size() &&
            (m_text[m_pos] == u'.' || m_text[m_pos] == u'e' || m_text[m_pos] == u'E')) {
            return false;
        }
        const qint64 value = m_text.mid(start, m_pos - start).toLongLong();
        number.reset();
        if (value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max()) {
            number = int(value);
        }
        return true;
    }

private:
    void skipSpace() {
        while (m_pos < m_text.size()) {
            const char16_t c = m_text[m_pos].unicode();
            if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r') {
                return;
            }
            ++m_pos;
        }
    }

    // At a backslash at i (before end): writes what the escape stands for and moves i past it.
    bool escape(qsizetype& i, qsizetype end, QChar*& write) const {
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

    int hexUnit(qsizetype& i, qsizetype end) const {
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

    QStringView m_text;
    qsizetype m_pos = 0;
};

} // namespace

std::optional<FlatJsonObject> FlatJsonObject::parse(QStringView json) {
    Reader reader(json);
    if (!reader.take(u'{')) {
        return std::nullopt;
    }
    FlatJsonObject object;
    object.m_members.reserve(4); // the most any frame of the server has
    if (!reader.take(u'}')) {
        do {
            auto key = reader.string();
            if (!key || !reader.take(u':')) {
                return std::nullopt;
            }
            Member member{*std::move(key), {}, {}};
            for (const Member& earlier : object.m_members) {
                if (earlier.key == member.key) {
                    return std::nullopt;
                }
            }
            if (reader.next(u'"')) {
                member.text = reader.string();
                if (!member.text) {
                    return std::nullopt;
                }
            } else {
                if (!reader.integer(member.number)) {
                    return std::nullopt;
                }
            }
            object.m_members.push_back(std::move(member));
        } while (reader.take(u','));
        if (!reader.take(u'}')) {
            return std::nullopt;
        }
    }
    if (!reader.atEnd()) {
        return std::nullopt;
    }
    return object;
}

FlatJsonObject FlatJsonObject::fromJsonObject(const QJsonObject& object) {
    FlatJsonObject flat;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QJsonValue value = it.value();
        Member member{it.key(), {}, {}};
        if (value.isString()) {
            member.text = value.toString();
        } else if (value.toInt(0) == value.toInt(1)) {
            member.number = value.toInt();
        }
        flat.m_members.push_back(std::move(member));
    }
    return flat;
}

const FlatJsonObject::Member* FlatJsonObject::find(QLatin1StringView key) const {
    for (const Member& member : m_members) {
        if (member.key == key) {
            return &member;
        }
    }
    return nullptr;
}

QString FlatJsonObject::string(QLatin1StringView key) const {
    const Member* member = find(key);
    return member && member->text ? *member->text : QString();
}

int FlatJsonObject::integer(QLatin1StringView key, int fallback) const {
    const Member* member = find(key);
    return member && member->number ? *member->number : fallback;
}

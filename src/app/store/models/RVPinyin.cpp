/*
 * Romanises Chinese text with two ICU transliterators, one from Han characters to accented Latin
 * and one from there to ASCII. The pair is made on first use and kept for the process. Both public
 * methods take the mutex first, then make sure the pair exists, and only then call romanise(),
 * which checks neither. Without the transliterators, fullPinyin() falls back to the lower-cased
 * text and initials() to an empty one.
 */
#include "RVPinyin.h"

#include "Log.h"

#include <unicode/translit.h>
#include <unicode/uscript.h>

#include <memory>
#include <mutex>

namespace {

std::mutex g_mutex; // guards the transliterators, which are not safe to share across threads
std::unique_ptr<icu::Transliterator> g_hanLatin;
std::unique_ptr<icu::Transliterator> g_toAscii;

// The caller must hold g_mutex. A failure is not remembered, so the next call tries again and logs
// again.
bool ensureTransliterators() {
    if (g_hanLatin && g_toAscii) {
        return true;
    }
    UErrorCode status = U_ZERO_ERROR;
    g_hanLatin.reset(icu::Transliterator::createInstance("Han-Latin", UTRANS_FORWARD, status));
    // A status of its own, because ICU functions do nothing when handed one that already reports a
    // failure.
    UErrorCode asciiStatus = U_ZERO_ERROR;
    g_toAscii.reset(icu::Transliterator::createInstance("Latin-ASCII", UTRANS_FORWARD, asciiStatus));
    if (U_FAILURE(status) || U_FAILURE(asciiStatus) || !g_hanLatin || !g_toAscii) {
        logError(QStringLiteral("pinyin transliteration is not available"));
        // Drops both, so that one transliterator is not kept without the other.
        g_hanLatin.reset();
        g_toAscii.reset();
        return false;
    }
    return true;
}

icu::UnicodeString toUnicode(const QString& text) {
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

QString fromUnicode(const icu::UnicodeString& text) {
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// Han-Latin then ASCII, with ü kept apart as "v" before the accents are dropped.
QString romanise(const QString& text) {
    icu::UnicodeString unicode = toUnicode(text);
    g_hanLatin->transliterate(unicode);
    QString latin = fromUnicode(unicode);
    // The five forms are ü plain and with each of the four tones. 女 reads "nǚ" and becomes "nv"
    // here; left to the ASCII step it would lose its dots and end as "nu".
    for (const QChar u : {QChar(0x00FC), QChar(0x01D6), QChar(0x01D8), QChar(0x01DA), QChar(0x01DC)}) {
        latin.replace(u, QLatin1Char('v'));
    }
    icu::UnicodeString ascii = toUnicode(latin);
    g_toAscii->transliterate(ascii);
    return fromUnicode(ascii).toLower();
}

bool isHan(char32_t codePoint) {
    UErrorCode status = U_ZERO_ERROR;
    return uscript_getScript(UChar32(codePoint), &status) == USCRIPT_HAN && U_SUCCESS(status);
}

} // namespace

QString RVPinyin::fullPinyin(const QString& text) {
    if (text.isEmpty()) {
        return QString(QLatin1String(""));
    }
    std::lock_guard lock(g_mutex);
    if (!ensureTransliterators()) {
        return text.toLower();
    }
    QString result = romanise(text);
    // Han-Latin puts spaces between syllables. Spaces that were in the text itself go too.
    result.remove(QLatin1Char(' '));
    return result;
}

QString RVPinyin::initials(const QString& text) {
    QString result(QLatin1String(""));
    std::lock_guard lock(g_mutex);
    if (text.isEmpty() || !ensureTransliterators()) {
        return result;
    }
    // Walks code points and not UTF-16 units, so a rare character stored as a surrogate pair is
    // read as one. For "张三A李" the result is "zs": the A ends the loop, and 李 is not reached.
    for (const char32_t codePoint : text.toUcs4()) {
        if (!isHan(codePoint)) {
            break;
        }
        const QString reading = romanise(QString::fromUcs4(&codePoint, 1)).trimmed();
        // A Han character that ICU has no reading for comes back as itself, which is not an ASCII
        // letter, and so ends the result.
        if (reading.isEmpty() || !reading.at(0).isLetter() || reading.at(0).unicode() > 0x7F) {
            break;
        }
        result += reading.at(0);
    }
    return result;
}

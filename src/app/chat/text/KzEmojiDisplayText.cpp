/*
 * Turns a source text into the string, faces and links the label shows. The build walks the
 * pattern's matches from left to right, copies the text between them, and swaps a code found in
 * the dictionary for one replacement character. Links are searched for last, in the finished
 * string. The options also yield the key part under which the cache tells results apart.
 */
#include "KzEmojiDisplayText.h"

#include "WQEmojiBundle.h"

#include <algorithm>

namespace {
constexpr QChar kReplacement(0xFFFC);
}

// Default options give "010". Dictionaries are told apart by address and not by content, so two
// equal copies get separate entries.
QString KzEmojiDisplayOptions::cacheKey() const {
    QString key;
    key += disableEmoji ? QLatin1Char('1') : QLatin1Char('0');
    key += threeCommon ? QLatin1Char('1') : QLatin1Char('0');
    key += atAndPoundSign ? QLatin1Char('1') : QLatin1Char('0');
    if (faceDictionary) {
        key += QString::number(quintptr(faceDictionary.get()), 16);
    }
    if (customPattern) {
        key += customPattern->pattern();
        key += QChar(0x1F);
        key += QString::number(quintptr(customDictionary.get()), 16);
    }
    return key;
}

const QRegularExpression& KzEmojiDisplayTextBuilder::defaultEmojiPattern() {
    static const QRegularExpression pattern = [] {
        QRegularExpression compiled(QStringLiteral(R"(\[[a-zA-Z0-9\x{4e00}-\x{9fa5}]+\])"),
                                    QRegularExpression::CaseInsensitiveOption |
                                        QRegularExpression::UseUnicodePropertiesOption);
        compiled.optimize();
        return compiled;
    }();
    return pattern;
}

KzEmojiDisplayText KzEmojiDisplayTextBuilder::build(const QString& text,
                                                    const KzEmojiDisplayOptions& options) {
    KzEmojiDisplayText display;
    // Codes stay as typed and no faces are recorded, but links are still searched for below.
    if (options.disableEmoji) {
        display.string = text;
    } else {
        // A custom pattern without a dictionary leaves the pointer null, so its matches are copied
        // through as text.
        const bool custom = options.customPattern != nullptr;
        const QRegularExpression& pattern = custom ? *options.customPattern : defaultEmojiPattern();
        const QHash<QString, QString>* dictionary =
            custom
                ? options.customDictionary.get()
                : (options.faceDictionary ? options.faceDictionary.get() : &WQEmojiBundle::faceDictionary());
        display.string.reserve(text.size());
        qsizetype copied = 0;
        auto matches = pattern.globalMatch(text);
        while (matches.hasNext()) {
            const auto match = matches.next();
            const qsizetype start = match.capturedStart();
            const QString code = match.captured();
            display.string += QStringView(text).mid(copied, start - copied);
            copied = start + code.size();

            QString name;
            qsizetype replaced = code.size();
            if (dictionary) {
                name = dictionary->value(code);
                // The shortest listed prefix wins. If "[ab" is a key and "[abc]" is not, the text
                // "hi[abc]" gives a face at position 2 with sourceStart 2 and sourceLength 3, and
                // "c]" follows it as text.
                if (name.isEmpty() && !custom && code.size() >= kShortestPrefix) {
                    for (qsizetype length = kShortestPrefix;
                         length <= std::min<qsizetype>(kLongestPrefix, code.size()); ++length) {
                        name = dictionary->value(code.left(length));
                        if (!name.isEmpty()) {
                            replaced = length;
                            break;
                        }
                    }
                }
            }
            if (name.isEmpty()) {
                display.string += code;
                continue;
            }
            // The size before the append is the index the replacement character gets. It counts
            // shown characters while start counts source characters, so the two differ once an
            // earlier code has been shortened.
            display.faces.append({display.string.size(), name, start, replaced});
            display.string += kReplacement;
            display.string += QStringView(code).mid(replaced);
        }
        display.string += QStringView(text).mid(copied);
    }
    display.links = KzEmojiLinkDetector::detect(display.string, options.threeCommon, options.atAndPoundSign);
    return display;
}

#pragma once

#include <QHash>
#include <QRegularExpression>
#include <QString>

#include <memory>

// Emoji dictionaries read from property lists and compiled emoji code patterns, each made once
// per process and kept (a label given its own emoji set asks here). Main thread only. A list
// that cannot be read, or a pattern that does not compile, is not kept, so the next ask tries
// again.
class KzEmojiLabelRegexPlistManager {
public:
    using Dictionary = QHash<QString, QString>;

    static KzEmojiLabelRegexPlistManager& sharedInstance();

    // A dictionary property list (code -> image name) among the app's emoji resources.
    [[nodiscard]] std::shared_ptr<const Dictionary> emojiDictForKey(const QString& fileName);
    // Compiled case-insensitive; nullptr when the pattern does not compile.
    [[nodiscard]] std::shared_ptr<const QRegularExpression> regularExpressionForRegex(const QString& pattern);

private:
    QHash<QString, std::shared_ptr<const Dictionary>> m_emojiDictRecords;
    QHash<QString, std::shared_ptr<const QRegularExpression>> m_emojiRegularExpressions;
};

/*
 * Both lookups try a hash first and build the value only on a miss. Callers get shared pointers to
 * const data, so they can hold a dictionary or pattern for long without being able to change the
 * kept one.
 */
#include "KzEmojiLabelRegexPlistManager.h"

#include "WQEmojiBundle.h"
#include "WQPropertyList.h"

KzEmojiLabelRegexPlistManager& KzEmojiLabelRegexPlistManager::sharedInstance() {
    static KzEmojiLabelRegexPlistManager manager;
    return manager;
}

std::shared_ptr<const KzEmojiLabelRegexPlistManager::Dictionary>
KzEmojiLabelRegexPlistManager::emojiDictForKey(const QString& fileName) {
    // An unknown name gives a null pointer here, so the truth test is also the hit test.
    if (const auto cached = m_emojiDictRecords.value(fileName)) {
        return cached;
    }
    // A plain file name only: the list is looked for among the app's emoji resources.
    if (fileName.isEmpty() || fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\'))) {
        return nullptr;
    }
    const auto entries =
        WQPropertyList::readStringDictionaryFile(WQEmojiBundle::kRoot + QLatin1Char('/') + fileName);
    if (!entries) {
        return nullptr;
    }
    auto dictionary = std::make_shared<Dictionary>();
    for (const auto& [key, value] : *entries) {
        dictionary->insert(key, value);
    }
    m_emojiDictRecords.insert(fileName, dictionary);
    return dictionary;
}

std::shared_ptr<const QRegularExpression>
KzEmojiLabelRegexPlistManager::regularExpressionForRegex(const QString& pattern) {
    if (const auto cached = m_emojiRegularExpressions.value(pattern)) {
        return cached;
    }
    auto expression = std::make_shared<QRegularExpression>(
        pattern, QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    if (!expression->isValid()) {
        return nullptr;
    }
    expression->optimize();
    // The pattern text is enough as the key because the compile options are the same for each
    // entry.
    m_emojiRegularExpressions.insert(pattern, expression);
    return expression;
}

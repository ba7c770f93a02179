/*
 * Decides matches in a fixed order that depends on which side holds Chinese characters. A Chinese
 * key is compared with the text itself, a Latin key with the pinyin of a Chinese text, and two
 * Latin strings directly. Contacts use their stored pinyin, while plain texts are converted
 * through RVPinyin on each call.
 */
#include "WQVagueSearchHelper.h"

#include "RVPinyin.h"

namespace {
// The empty key is refused here because QString::contains() finds an empty string in every text.
[[nodiscard]] bool containsIgnoringCase(const QString& text, const QString& key) {
    return !text.isNull() && !key.isEmpty() && text.contains(key, Qt::CaseInsensitive);
}

// Rule A from its second step on; the array search lower-cases nothing.
[[nodiscard]] bool textMatches(const QString& text, const QString& key, bool lowerChineseKey) {
    if (WQVagueSearchHelper::containsChinese(key)) {
        return lowerChineseKey ? containsIgnoringCase(text.toLower(), key.toLower())
                               : containsIgnoringCase(text, key);
    }
    if (WQVagueSearchHelper::containsChinese(text)) {
        return containsIgnoringCase(RVPinyin::fullPinyin(text), key) ||
               containsIgnoringCase(RVPinyin::initials(text), key);
    }
    return containsIgnoringCase(text, key);
}
} // namespace

bool WQVagueSearchHelper::containsChinese(const QString& text) {
    for (const QChar unit : text) {
        // Both bounds are excluded, so a text made up of U+4E00 alone counts as not Chinese.
        if (unit.unicode() > 0x4E00 && unit.unicode() < 0x9FFF) {
            return true;
        }
    }
    return false;
}

bool WQVagueSearchHelper::couldBeSearchFromItem(const RVContactItem& item, const QString& searchString) {
    if (searchString.isEmpty()) {
        return false;
    }
    // The brackets take part in the match: the nickname 张三 is searched as "(张三)", so the key "三)"
    // finds it too. Without a nickname the string stays null and nothing matches.
    const QString searched =
        item.nickname().isEmpty() ? QString() : QStringLiteral("(%1)").arg(item.nickname());
    if (!searched.isEmpty() && searched.contains(searchString, Qt::CaseSensitive)) {
        return true;
    }
    if (containsChinese(searchString)) {
        return containsIgnoringCase(searched, searchString);
    }
    if (containsChinese(searched)) {
        return couldBeSearchFrom(item.mSearchPinYin, item.mSearchPinYinHead, searchString);
    }
    return containsIgnoringCase(searched, searchString);
}

bool WQVagueSearchHelper::couldBeSearchFrom(const QString& pinyin, const QString& pinyinHead,
                                            const QString& searchString) {
    // A null pinyin ends the search even when initials are present. An empty one goes on to the
    // initials.
    if (pinyin.isNull()) {
        return false;
    }
    if (containsIgnoringCase(pinyin, searchString)) {
        return true;
    }
    return !pinyinHead.isNull() && containsIgnoringCase(pinyinHead, searchString);
}

bool WQVagueSearchHelper::judgeStrCanBeVagueSearchedFrom(const QString& text, const QString& searchString) {
    if (text.isNull() || searchString.isEmpty()) {
        return false;
    }
    return textMatches(text, searchString, true);
}

QStringList WQVagueSearchHelper::vagueSearchFromArray(const QStringList& texts, const QString& searchString) {
    QStringList result;
    if (searchString.isEmpty()) {
        return result;
    }
    for (const QString& text : texts) {
        // Keeps the input order, and a text listed twice is returned twice.
        if (!text.isNull() && textMatches(text, searchString, false)) {
            result.append(text);
        }
    }
    return result;
}

#pragma once

#include "RVContactItem.h"

#include <QString>
#include <QStringList>

// Whether a contact or a text matches what the user types: by the Chinese name, its full
// pinyin or its initials. Stateless; callable from any thread. A contact is matched with the
// pinyin it stored with its nickname, so a search over every contact converts nothing.
class WQVagueSearchHelper {
public:
    [[nodiscard]] static bool couldBeSearchFromItem(const RVContactItem& item, const QString& searchString);
    [[nodiscard]] static bool couldBeSearchFrom(const QString& pinyin, const QString& pinyinHead,
                                                const QString& searchString);
    [[nodiscard]] static bool judgeStrCanBeVagueSearchedFrom(const QString& text,
                                                             const QString& searchString);
    [[nodiscard]] static QStringList vagueSearchFromArray(const QStringList& texts,
                                                          const QString& searchString);

    // A UTF-16 unit strictly between U+4E00 and U+9FFF.
    [[nodiscard]] static bool containsChinese(const QString& text);
};

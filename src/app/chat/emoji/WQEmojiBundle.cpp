/*
 * Reads the shipped lists and derives face names and file paths from them. Each list sits in a
 * function-local static, so the first caller loads it, callers on other threads wait for that, and
 * an empty result after a failed read stays for the life of the process.
 */
#include "WQEmojiBundle.h"

#include "WQPropertyList.h"

const QStringList& WQEmojiBundle::faceList() {
    static const QStringList list =
        WQPropertyList::readStringArrayFile(listPath(QStringLiteral("FaceList"))).value_or(QStringList());
    return list;
}

const QHash<QString, QString>& WQEmojiBundle::faceDictionary() {
    static const QHash<QString, QString> dictionary = dictionaryOfFaceCodes(faceList());
    return dictionary;
}

const QList<std::pair<QString, QString>>& WQEmojiBundle::emojisList() {
    static const QList<std::pair<QString, QString>> list =
        WQPropertyList::readStringDictionaryFile(listPath(QStringLiteral("EmojisList")))
            .value_or(QList<std::pair<QString, QString>>());
    return list;
}

QString WQEmojiBundle::faceGifPath(const QString& name) {
    return kRoot + QLatin1Char('/') + name + QStringLiteral(".gif");
}

QString WQEmojiBundle::listPath(const QString& listName) {
    return kRoot + QLatin1Char('/') + listName + QStringLiteral(".plist");
}

QString WQEmojiBundle::faceNameOfCode(const QString& code) {
    // "[ab]" has 4 characters, so mid(1, 2) gives "ab"; "[]" gives an empty name, as does a code
    // shorter than 2. The brackets themselves are not checked.
    return code.size() < 2 ? QString() : code.mid(1, code.size() - 2);
}

QHash<QString, QString> WQEmojiBundle::dictionaryOfFaceCodes(const QStringList& codes) {
    QHash<QString, QString> dictionary;
    for (const QString& code : codes) {
        dictionary.insert(code, faceNameOfCode(code));
    }
    return dictionary;
}

#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

// The emoji lists shipped with the app, read once per process on first use (any thread):
// "FaceList", the "[name]" codes of the built-in faces in keyboard order, and "EmojisList",
// system emoji keys with their characters. A list that is missing or unreadable reads as empty.
class WQEmojiBundle {
public:
    [[nodiscard]] static const QStringList& faceList();
    // Every face code -> its name (the code without its brackets).
    [[nodiscard]] static const QHash<QString, QString>& faceDictionary();
    // System emoji key -> character text, in the list's own order.
    [[nodiscard]] static const QList<std::pair<QString, QString>>& emojisList();

    // The animated picture that chat text shows for a face name (the keyboard's still picture is
    // the image asset of the name itself).
    [[nodiscard]] static QString faceGifPath(const QString& name);
    [[nodiscard]] static QString listPath(const QString& listName);

    // The name inside a "[name]" code: the code without its first and last character.
    [[nodiscard]] static QString faceNameOfCode(const QString& code);
    [[nodiscard]] static QHash<QString, QString> dictionaryOfFaceCodes(const QStringList& codes);

    static inline const QString kRoot = QStringLiteral(":/lanxu/emoji");
};

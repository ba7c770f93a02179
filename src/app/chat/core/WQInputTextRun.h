#pragma once

#include <QString>
#include <QVariantMap>

// One run of the composer's text: plain characters, or an inline attachment (an @-mention chip
// when attachmentType is 2, an emoji picture otherwise).
struct WQInputTextRun {
    QString text;
    bool isAttachment = false;
    int attachmentType = 0;
    QVariantMap atParamer; // "UID" and "NAME" of a mention
    QString emojiFileName; // an emoji's file name, its first 4 characters a group prefix

    static WQInputTextRun plain(const QString& text) { return {text, false, 0, {}, {}}; }
    static WQInputTextRun mention(const QString& uid, const QString& name) {
        return {{}, true, 2, {{QStringLiteral("UID"), uid}, {QStringLiteral("NAME"), name}}, {}};
    }
    static WQInputTextRun emoji(const QString& fileName) { return {{}, true, 1, {}, fileName}; }
};

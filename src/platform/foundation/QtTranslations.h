#pragma once

#include <QString>

// Qt's own texts (the file chooser's 查找范围 and 打开, a dialog's 取消) and the formats Qt picks
// by locale (a file's kind, a date) in the client's language: Qt ships them in English and reads
// its translations only when an application installs them. They come from Debian's
// qt6-translations-l10n, in Qt's translations folder; the few texts that file lacks (a folder's
// kind, 文件夹) are ours.
class QtTranslations {
public:
    // Loads Qt's base translation for the language, installs it and our own additions in the
    // application, and makes the language Qt's default locale, once per application; false (and
    // Qt stays in English) when the file is missing or unreadable. Main thread, with the
    // application made.
    static bool install(const QString& language = kClientLanguage);

    // The language the client speaks.
    inline static const QString kClientLanguage = QStringLiteral("zh_CN");
};

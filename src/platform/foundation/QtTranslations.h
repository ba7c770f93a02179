#pragma once

#include <QString>

// Qt's own texts (the file chooser's 查找范围 and 打开, a dialog's 取消) in the client's language:
// Qt ships them in English and reads its translations only when an application installs them.
// They come from Debian's qt6-translations-l10n, in Qt's translations folder.
class QtTranslations {
public:
    // Loads Qt's base translation for the language and installs it in the application, once per
    // application; false (and Qt stays in English) when the file is missing or unreadable. Main thread,
    // with the application made.
    static bool install(const QString& language = kClientLanguage);

    // The language the client speaks.
    inline static const QString kClientLanguage = QStringLiteral("zh_CN");
};

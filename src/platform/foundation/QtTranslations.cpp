#include "QtTranslations.h"

#include "Log.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

#include <cstring>

namespace {

// Qt's texts that its shipped Chinese translation leaves in English: the kind a file chooser
// gives a folder, a drive or a link in its list (Linux's words; other systems have their own).
class MissingQtTexts : public QTranslator {
public:
    using QTranslator::QTranslator;

    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        if (!context || !sourceText || std::strcmp(context, "QAbstractFileIconProvider") != 0) {
            return {};
        }
        static const struct {
            const char* source;
            const char* text;
        } kTexts[] = {
            {"Folder", "文件夹"}, {"Drive", "驱动器"}, {"Shortcut", "快捷方式"}, {"Unknown", "未知"}};
        for (const auto& text : kTexts) {
            if (std::strcmp(sourceText, text.source) == 0) {
                return QString::fromUtf8(text.text);
            }
        }
        return {};
    }
    [[nodiscard]] bool isEmpty() const override { return false; }
};

} // namespace

bool QtTranslations::install(const QString& language) {
    static QPointer<QTranslator> installed; // goes with the application
    if (installed) {
        return true;
    }
    auto* translator = new QTranslator(QCoreApplication::instance());
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // The file is a few hundred kilobytes, mapped rather than read.
    if (!translator->load(QStringLiteral("qtbase_") + language, folder) ||
        !QCoreApplication::installTranslator(translator)) {
        logWarning(QStringLiteral("Qt's %1 texts were not found in %2; its dialogs speak English")
                       .arg(language, folder));
        delete translator;
        return false;
    }
    if (language == kClientLanguage) {
        QCoreApplication::installTranslator(new MissingQtTexts(QCoreApplication::instance()));
    }
    // A file's kind (its MIME type's comment) and what Qt formats by the default locale.
    QLocale::setDefault(QLocale(language));
    installed = translator;
    return true;
}

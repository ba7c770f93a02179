#include "QtTranslations.h"

#include "Log.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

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
    installed = translator;
    return true;
}

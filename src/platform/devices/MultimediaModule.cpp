/*
 * Reaches the multimedia backend through the program module loader under one shared module name,
 * and turns the loader's error into text when the module has no entry.
 */
#include "MultimediaModule.h"

#include "MultimediaBackend.h"
#include "ProgramModule.h"

namespace {
const QString kModuleName = QStringLiteral("lanxu_multimedia");
} // namespace

MultimediaBackend* MultimediaModule::backend() {
    return program_module::open<MultimediaBackend>(kModuleName);
}

QString MultimediaModule::missingText() {
    QString error;
    if (program_module::entry(kModuleName, &error)) {
        return {};
    }
    return QStringLiteral("the multimedia module is missing: ") + error;
}

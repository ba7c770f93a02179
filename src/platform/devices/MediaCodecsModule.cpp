#include "MediaCodecsModule.h"

#include "MediaCodecs.h"
#include "ProgramModule.h"

namespace {
const QString kModuleName = QStringLiteral("lanxu_codecs");
} // namespace

MediaCodecs* MediaCodecsModule::codecs() {
    return program_module::open<MediaCodecs>(kModuleName);
}

QString MediaCodecsModule::missingText() {
    QString error;
    if (program_module::entry(kModuleName, &error)) {
        return {};
    }
    return QStringLiteral("the media module is missing: ") + error;
}

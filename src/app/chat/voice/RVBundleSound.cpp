#include "RVBundleSound.h"

#include "ImageAssets.h"

SystemSound::SoundId RVBundleSound::createWithResource(const QString& name, const QString& type) {
    return SystemSound::create(ImageAssets::root() + QStringLiteral("/sounds/") + name + QLatin1Char('.') +
                               type);
}

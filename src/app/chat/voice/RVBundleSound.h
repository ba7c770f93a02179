#pragma once

#include "SystemSound.h"

#include <QString>

// Interface sounds shipped with the app (assets/sounds): registered by resource name and type.
class RVBundleSound {
public:
    // 0 when the app has no such resource.
    [[nodiscard]] static SystemSound::SoundId createWithResource(const QString& name, const QString& type);
};

// The user default of the voice play mode: YES the earpiece, NO or absent the loudspeaker.
inline const QString RVUserDefaultsOfAudioPlayState = QStringLiteral("RVUserDefaultsOfAudioPlayState");

/*
 * Builds the splash request's parameters from the device profile and keeps the answered
 * advertisement in the settings under one key, where the next start reads it.
 */
#include "RVLaunchAdManager.h"

#include "DeviceProfile.h"
#include "UserDefaults.h"

RVLaunchAdManager& RVLaunchAdManager::shared() {
    static RVLaunchAdManager instance;
    return instance;
}

QVariantMap RVLaunchAdManager::reqParamer() const {
    const DeviceProfile& profile = DeviceProfile::current();
    // Points times scale, rounded: a width of 375 at scale 2 gives "750".
    return {{QStringLiteral("width"), QString::number(qRound(profile.screenWidth * profile.scale))},
            {QStringLiteral("height"), QString::number(qRound(profile.screenHeight * profile.scale))},
            {QStringLiteral("os"), QStringLiteral("ios")}};
}

void RVLaunchAdManager::loadAdData(const QVariant& data) {
    if (data.typeId() != QMetaType::QVariantMap) {
        return;
    }
    // Replaces the whole kept map; nothing is merged.
    UserDefaults::standard().setObject(kAdCacheKey, data.toMap());
}

QVariantMap RVLaunchAdManager::adData() const {
    return UserDefaults::standard().dictionaryForKey(kAdCacheKey);
}

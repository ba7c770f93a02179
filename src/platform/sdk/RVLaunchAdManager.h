#pragma once

#include <QVariant>
#include <QVariantMap>

// The launch advertisement: supplies the parameters of the splash request and keeps the
// advertisement the server answers, to show at the next start. Only an answer that is an
// object is kept; anything else leaves the kept one as it was.
class RVLaunchAdManager {
public:
    static RVLaunchAdManager& shared();

    // Screen size in pixels and the platform, every value a string.
    [[nodiscard]] QVariantMap reqParamer() const;
    void loadAdData(const QVariant& data);
    // The advertisement kept for the next start (empty when none).
    [[nodiscard]] QVariantMap adData() const;

    inline static const QString kAdCacheKey = QStringLiteral("LaunchAdManagerCachedAd");

private:
    RVLaunchAdManager() = default;
};

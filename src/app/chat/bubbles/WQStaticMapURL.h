#pragma once

#include <QString>
#include <QUrl>

// The address of a static map picture of a place: the map vendor's "/staticimage/v2" with the
// app's access key and security code (from the settings file), the centre as longitude then
// latitude with six decimals, a 669 x 240 picture and zoom 18. Pictures come from the platform
// server once one is configured, else from the host the settings name.
class WQStaticMapURL {
public:
    static void configureServer(const QUrl& baseUrl);
    [[nodiscard]] static QUrl urlForCoordinate(double longitude, double latitude);

    inline static const QString kAccessKeyKey = QStringLiteral("staticMapAccessKey");
    inline static const QString kSecurityCodeKey = QStringLiteral("staticMapSecurityCode");
    inline static const QString kHostKey = QStringLiteral("staticMapHost");
    inline static const QString kPath = QStringLiteral("/staticimage/v2");
    static constexpr int kPictureWidth = 669;
    static constexpr int kPictureHeight = 240;
    static constexpr int kZoom = 18;
};

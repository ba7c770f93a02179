#pragma once

#include <QString>

// How the device is held, as the system reports it to screens (1 portrait, 2 upside down, 3
// landscape left, 4 landscape right, 5 face up, 6 face down, 0 unknown). This machine does not
// turn: tests and demos set it, and a change is posted while anyone asked for notifications.
class DeviceOrientation {
public:
    inline static const QString DidChangeNotification =
        QStringLiteral("UIDeviceOrientationDidChangeNotification");
    inline static const QString kOrientationKey = QStringLiteral("orientation");

    static void beginGeneratingNotifications();
    static void endGeneratingNotifications();
    [[nodiscard]] static bool isGeneratingNotifications();

    [[nodiscard]] static int orientation();
    static void setOrientation(int orientation);
};

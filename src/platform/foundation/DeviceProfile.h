#pragma once

#include <QSize>
#include <QString>

// The phone the client pretends to be: every "screen width" or notched-phone rule reads this.
struct DeviceProfile {
    QString name;
    int screenWidth = 375;  // points
    int screenHeight = 812; // points
    double scale = 3.0;
    bool hasNotch = true;
    int statusBarHeight = 44;
    int navigationBarHeight = 44;
    int tabBarHeight = 49;
    int homeIndicatorHeight = 34; // bottom safe-area inset
    double systemVersion = 13.0;

    [[nodiscard]] QSize screenSize() const { return {screenWidth, screenHeight}; }
    [[nodiscard]] int topBarHeight() const { return statusBarHeight + navigationBarHeight; } // 88 / 64
    [[nodiscard]] int bottomBarHeight() const { return tabBarHeight + homeIndicatorHeight; } // 83 / 49
    [[nodiscard]] bool hasBottomInset() const { return homeIndicatorHeight > 0; }

    static DeviceProfile iPhoneX(); // 375 x 812, notched (the default)
    static DeviceProfile iPhone8(); // 375 x 667
    // "x" or "8"; anything else gives the default.
    static DeviceProfile named(const QString& name);

    static const DeviceProfile& current();
    static void setCurrent(const DeviceProfile& profile);
};

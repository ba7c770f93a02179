#pragma once

// The display's brightness, 0.0 to 1.0, as the main screen reports and takes it. A desktop has
// no backlight for an app to drive, so this is the level the client believes the screen has;
// tests read and set it.
class ScreenBrightness {
public:
    [[nodiscard]] static double brightness();
    // Clamped to 0..1.
    static void setBrightness(double value);
};

#pragma once

#include <QString>

class UIViewController;

// What a capture screen says when the machine has no camera to take pictures from: the alert
// the code scanner shows when its camera cannot be set up, with one "确定" that closes it.
class WQNoCameraAlert {
public:
    inline static const QString kTitle = QStringLiteral("无法捕获图像");

    // Presented by the screen on the next turn of the main queue, unless the screen is gone or
    // already presents something (this alert, most often).
    static void present(UIViewController* screen);
};

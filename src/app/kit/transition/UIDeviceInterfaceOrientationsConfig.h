#pragma once

#include <functional>

// Forces the device into an interface orientation where the platform offers a way to; on a
// desktop there is none unless one is installed, and the call does nothing.
class UIDeviceInterfaceOrientationsConfig {
public:
    static void changeInterfaceOrientationTo(int orientation);
    static void setOrientationSetter(std::function<void(int orientation)> setter);
};

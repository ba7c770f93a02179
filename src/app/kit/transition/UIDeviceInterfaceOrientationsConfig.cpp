/*
 * Hands an orientation request to one function shared by the whole process and drops the request
 * while that function is empty, so installing an empty one switches it off again.
 */
#include "UIDeviceInterfaceOrientationsConfig.h"

namespace {
std::function<void(int)>& setter() {
    static std::function<void(int)> installed;
    return installed;
}
} // namespace

void UIDeviceInterfaceOrientationsConfig::changeInterfaceOrientationTo(int orientation) {
    if (setter()) {
        setter()(orientation);
    }
}

void UIDeviceInterfaceOrientationsConfig::setOrientationSetter(std::function<void(int)> orientationSetter) {
    setter() = std::move(orientationSetter);
}

/*
 * Works on plain scroll measures in one common unit, and keeps the loading flag on the controller
 * itself, so it goes when the controller goes.
 */
#include "ScrollPreloading.h"

#include <QObject>
#include <QVariant>

namespace {
constexpr const char* kFlagProperty = "UIViewControllerIsScrollPreloading";
} // namespace

bool ScrollPreloading::shouldPreload(double contentHeight, double boundsHeight, double contentOffsetY) {
    if (contentHeight <= boundsHeight * 1.5) {
        return false;
    }
    // With bounds 800 and content 2000, offset 700 leaves 500, under 600, and answers true; offset
    // 600 leaves exactly 600 and answers false.
    const double remaining = contentHeight - boundsHeight - contentOffsetY;
    return remaining < boundsHeight * 0.75;
}

bool ScrollPreloading::isScrollPreloading(const QObject* controller) {
    return controller && controller->property(kFlagProperty).toBool();
}

void ScrollPreloading::setIsScrollPreloading(QObject* controller, bool preloading) {
    if (controller) {
        controller->setProperty(kFlagProperty, preloading);
    }
}

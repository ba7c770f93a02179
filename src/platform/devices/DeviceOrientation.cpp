/*
 * Keeps one process-wide orientation, starting at 1, and a count of generator requests that
 * decides whether a change is posted.
 */
#include "DeviceOrientation.h"

#include "NotificationCenter.h"

#include <atomic>

namespace {

std::atomic<int> g_generators{0};
std::atomic<int> g_orientation{1};

} // namespace

void DeviceOrientation::beginGeneratingNotifications() {
    ++g_generators;
}

void DeviceOrientation::endGeneratingNotifications() {
    if (g_generators > 0) {
        --g_generators;
    }
}

bool DeviceOrientation::isGeneratingNotifications() {
    return g_generators > 0;
}

int DeviceOrientation::orientation() {
    return g_orientation;
}

void DeviceOrientation::setOrientation(int orientation) {
    // The exchange stores the value even when nobody listens; setting 1 over 1 posts nothing, 3
    // over 1 posts.
    if (g_orientation.exchange(orientation) == orientation || !isGeneratingNotifications()) {
        return;
    }
    NotificationCenter::defaultCenter().post(DidChangeNotification, {}, {{kOrientationKey, orientation}});
}

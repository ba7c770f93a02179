/*
 * Holds one process-wide level in an atomic, so threads share it without a lock.
 */
#include "ScreenBrightness.h"

#include <algorithm>
#include <atomic>

namespace {
std::atomic<double> g_brightness{0.5};
} // namespace

double ScreenBrightness::brightness() {
    return g_brightness.load();
}

void ScreenBrightness::setBrightness(double value) {
    g_brightness.store(std::clamp(value, 0.0, 1.0));
}

/*
 * Remembers in two process-wide atomic flags, shared by all MapManager objects, whether the latest
 * key given was non-empty; the keys themselves are not kept.
 */
#include "MapManager.h"

#include <atomic>

namespace {
std::atomic<bool> g_started{false};
std::atomic<bool> g_locationKeySet{false};
} // namespace

void MapManager::setLocationServiceAccessKey(const QString& key) {
    g_locationKeySet = !key.isEmpty();
}

bool MapManager::start(const QString& key) {
    g_started = !key.isEmpty();
    return g_started;
}

bool MapManager::isStarted() {
    return g_started;
}

bool MapManager::hasLocationServiceKey() {
    return g_locationKeySet;
}

void MapManager::reset() {
    g_started = false;
    g_locationKeySet = false;
}

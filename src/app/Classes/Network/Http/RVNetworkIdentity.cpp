/*
 * Hands out the caller's identity from an installable source, or a default one with uid 0 while
 * none is installed.
 */
#include "RVNetworkIdentity.h"

#include <mutex>

namespace {
std::mutex g_mutex; // guards g_source
RVNetworkIdentity::Source g_source;
} // namespace

void RVNetworkIdentity::installSource(Source source) {
    std::lock_guard lock(g_mutex);
    g_source = std::move(source);
}

RVNetworkIdentity RVNetworkIdentity::current() {
    // Copied so that the source runs outside the lock: a source that called installSource would
    // otherwise block on the mutex its own thread holds.
    Source source;
    {
        std::lock_guard lock(g_mutex);
        source = g_source;
    }
    return source ? source() : RVNetworkIdentity{};
}

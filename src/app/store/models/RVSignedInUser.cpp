/*
 * Holds the uid in one process-wide atomic.
 */
#include "RVSignedInUser.h"

#include <atomic>

namespace {
std::atomic<int> g_uid{0};
} // namespace

int RVSignedInUser::uid() {
    return g_uid.load();
}

void RVSignedInUser::setUid(int uid) {
    g_uid.store(uid);
}

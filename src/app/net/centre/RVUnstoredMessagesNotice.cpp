/*
 * Posts the notice about unstored messages once, with one atomic flag shared by all threads.
 */
#include "RVUnstoredMessagesNotice.h"

#include "Dispatch.h"
#include "NotificationCenter.h"
#include "RVMessageCenterNotifications.h"

#include <atomic>

namespace {

std::atomic<bool> told{false};

} // namespace

void RVUnstoredMessagesNotice::report() {
    // exchange returns the old value, so of several threads reporting together only one posts.
    if (!told.exchange(true)) {
        dispatch::mainAsync([] {
            NotificationCenter::defaultCenter().post(RVMessageCenterMessagesNotStoredNoti, QVariant());
        });
    }
}

void RVUnstoredMessagesNotice::reset() {
    told = false;
}

/*
 * Keeps one shared pointer under a mutex; readers get a copy of the pointer, not of the account.
 */
#include "RVSignedInAccount.h"

#include <mutex>

namespace {
std::mutex g_mutex; // guards g_account
RVSignedInAccount::Snapshot g_account;
} // namespace

RVSignedInAccount::Snapshot RVSignedInAccount::current() {
    std::lock_guard lock(g_mutex);
    return g_account;
}

void RVSignedInAccount::replace(Snapshot account) {
    std::lock_guard lock(g_mutex);
    // The old snapshot leaves in the parameter, so it is released after the lock.
    g_account.swap(account);
}

bool RVSignedInAccount::replaceIf(const Snapshot& expected, Snapshot account) {
    std::lock_guard lock(g_mutex);
    // Compares pointers, not contents: an equal account in another object does not match.
    if (g_account != expected) {
        return false;
    }
    g_account = std::move(account);
    return true;
}

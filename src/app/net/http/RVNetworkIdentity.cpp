/*
 * Answers who a call speaks for, from an installed source or else from the signed-in account.
 */
#include "RVNetworkIdentity.h"

#include "RVSignedInAccount.h"

#include <mutex>

namespace {
std::mutex g_mutex; // guards g_source
RVNetworkIdentity::Source g_source;

RVNetworkIdentity signedInAccount() {
    const auto account = RVSignedInAccount::current();
    // A uid of zero or below counts as signed out, so its session and seller ids are dropped too.
    if (!account || account->uid <= 0) {
        return {};
    }
    return RVNetworkIdentity{account->uid, account->sessionId,
                             account->sellerInfo ? account->sellerInfo->sellerId : QString()};
}
} // namespace

void RVNetworkIdentity::installSource(Source source) {
    std::lock_guard lock(g_mutex);
    g_source = std::move(source);
}

RVNetworkIdentity RVNetworkIdentity::current() {
    Source source;
    {
        // Copied under the lock but called outside it, so a source may call installSource without
        // deadlock.
        std::lock_guard lock(g_mutex);
        source = g_source;
    }
    return source ? source() : signedInAccount();
}

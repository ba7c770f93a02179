#pragma once

#include <QString>

#include <functional>

// Who the HTTP interface calls speak for: the signed-in account's uid (0 when nobody is signed
// in), session id and seller id, from the account manager's current value. A tool or test may
// install another source.
struct RVNetworkIdentity {
    int uid = 0;
    QString sessionId;
    QString sellerId;

    using Source = std::function<RVNetworkIdentity()>;
    // An empty source goes back to the signed-in account.
    static void installSource(Source source);
    [[nodiscard]] static RVNetworkIdentity current();
};

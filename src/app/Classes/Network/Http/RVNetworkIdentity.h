#pragma once

#include <QString>

#include <functional>

// Who the HTTP interface calls speak for: the signed-in account's uid (0 when nobody is signed
// in), session id and seller id. The account manager may install its own source at start-up;
// until it does, the account stored as signed in is read.
struct RVNetworkIdentity {
    int uid = 0;
    QString sessionId;
    QString sellerId;

    using Source = std::function<RVNetworkIdentity()>;
    // An empty source goes back to reading the stored account.
    static void installSource(Source source);
    [[nodiscard]] static RVNetworkIdentity current();
};

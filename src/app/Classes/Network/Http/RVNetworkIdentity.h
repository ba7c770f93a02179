#pragma once

#include <QString>

#include <functional>

// Who the HTTP interface calls speak for: the signed-in account's uid (0 when nobody is signed
// in), session id and seller id. The account manager installs the source at start-up, so this
// layer needs nothing of the shell.
struct RVNetworkIdentity {
    int uid = 0;
    QString sessionId;
    QString sellerId;

    using Source = std::function<RVNetworkIdentity()>;
    static void installSource(Source source);
    // The installed source's answer, or nobody signed in.
    [[nodiscard]] static RVNetworkIdentity current();
};

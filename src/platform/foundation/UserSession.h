#pragma once

#include <QtGlobal>

// A service that holds something of the signed-in user: runs, queues, caches, pending writes.
class UserSessionService {
public:
    virtual ~UserSessionService() = default;
    // The signed-in user's session has ended (logout, forced or not, or another account signs
    // in). Main thread, while that user's store is still open: the service ends its runs, may
    // write what belongs to the user, and forgets the rest. Replies to the ended session must
    // do nothing; UserSession::isCurrent() tells them.
    virtual void userSessionDidEnd() = 0;
};

// The one "session ended" hook: every service that holds a user's state registers here, and the
// account manager ends the session. The token changes with every end, so work started under a
// session can tell, when it comes back, that the session it belonged to is over.
class UserSession {
public:
    using Token = quint64;

    [[nodiscard]] static Token currentToken();
    [[nodiscard]] static bool isCurrent(Token token);

    // A service stays registered until it is removed; services are called in the order they
    // registered. Any thread.
    static void addService(UserSessionService* service);
    static void removeService(UserSessionService* service);

    // Moves the token on, then tells every registered service. Main thread.
    static void end();
};

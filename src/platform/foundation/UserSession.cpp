/*
 * Marks the end of a user's session with a counter and a list of services. Work keeps the token
 * from currentToken() and asks isCurrent() when it returns: started under 1, it is stale once
 * end() has moved the counter to 2.
 */
#include "UserSession.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace {

std::atomic<UserSession::Token> g_token{1};

std::mutex g_servicesLock; // guards g_services
std::vector<UserSessionService*> g_services;

} // namespace

UserSession::Token UserSession::currentToken() {
    return g_token.load();
}

bool UserSession::isCurrent(Token token) {
    return token == g_token.load();
}

void UserSession::addService(UserSessionService* service) {
    std::lock_guard lock(g_servicesLock);
    if (service && std::find(g_services.begin(), g_services.end(), service) == g_services.end()) {
        g_services.push_back(service);
    }
}

void UserSession::removeService(UserSessionService* service) {
    std::lock_guard lock(g_servicesLock);
    g_services.erase(std::remove(g_services.begin(), g_services.end(), service), g_services.end());
}

void UserSession::end() {
    // Moved first, so the ended session's token is already stale while the services run.
    ++g_token;
    std::vector<UserSessionService*> services;
    {
        std::lock_guard lock(g_servicesLock);
        // The callbacks run from a copy, without the lock: a service that adds or removes one
        // there would otherwise deadlock on std::mutex. One added meanwhile waits for the next
        // end.
        services = g_services;
    }
    for (UserSessionService* service : services) {
        // A service removed by an earlier one's end is not called.
        {
            std::lock_guard lock(g_servicesLock);
            if (std::find(g_services.begin(), g_services.end(), service) == g_services.end()) {
                continue;
            }
        }
        service->userSessionDidEnd();
    }
}

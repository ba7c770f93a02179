#pragma once

#include "RVDatabaseManager.h"
#include "RVIMClientCallbackDelegate.h"
#include "RVIMClientManager.h"
#include "RVMessageParserManager.h"
#include "RVMessagePreloadManager.h"
#include "RVMessageReadManager.h"
#include "RVPushedTextReceiver.h"
#include "TestSupport.h"
#include "UserDefaults.h"

#include <QThreadPool>

#include <atomic>

namespace centre_e2e {

inline constexpr int kUid = 10001;
inline constexpr qint64 kService = 90001; // the demo seller's customer service: the peer of every chat here
inline const QString kSync = QStringLiteral("msg.member.msg.sync");

// What the application delegate does with the IM connection's callbacks; pushes reach the centre
// as the application hands them over, counted on the way.
struct CentreAppShell : RVIMClientCallbackDelegate, RVPushedTextReceiver {
    std::atomic<int> pushes{0};
    std::atomic<int> connections{0};

    void imClientDidOk() override {
        ++connections;
        RVMessageParserManager::shared().updateParserState(2);
        RVMessageReadManager::shared().reReqForFailReadMessage();
        RVMessagePreloadManager::shared().syncChatlist();
    }
    void imClientDidTimeout() override { RVMessageParserManager::shared().updateParserState(0); }
    void receivedOnlineMessage(const QString& text) override {
        ++pushes;
        RVMessageParserManager::shared().receivedOnlineMessage(text);
    }
};

// The client's link reports to the shell, and the user's store is open.
inline void attachClient(CentreAppShell& shell) {
    RVIMClientManager::shared().setCallbackDelegate(&shell);
    RVIMClientManager::shared().setPushReceiver(&shell);
    RVDatabaseManager::openUserDatabaseForUid(kUid);
}

// The client signs out and lets go of the shell, then of the store once the parser is done.
inline void detachClient() {
    RVIMClientManager::shared().logout();
    RVIMClientManager::shared().setCallbackDelegate(nullptr);
    RVIMClientManager::shared().setPushReceiver(nullptr);
    RVMessageParserManager::shared().waitUntilIdle();
    RVDatabaseManager::closeUserTableDatabase();
}

// The client signs out of the link and ends, as when the app is closed; the next start opens
// the user's store and reads the settings from disk again.
inline void restartClient(qint64 uid) {
    RVIMClientManager::shared().logout();
    RVMessageParserManager::shared().updateParserState(0);
    RVMessageParserManager::shared().waitUntilIdle();
    QThreadPool::globalInstance()->waitForDone();
    testing_support::processEvents();
    RVDatabaseManager::closeUserTableDatabase();
    UserDefaults::standard().synchronize();
    UserDefaults::resetStandard();
    RVDatabaseManager::openUserDatabaseForUid(uid);
}

} // namespace centre_e2e

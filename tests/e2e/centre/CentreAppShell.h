#pragma once

#include "RVIMClientCallbackDelegate.h"
#include "RVMessageParserManager.h"
#include "RVMessagePreloadManager.h"
#include "RVMessageReadManager.h"
#include "RVPushedTextReceiver.h"

#include <atomic>

namespace centre_e2e {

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

} // namespace centre_e2e

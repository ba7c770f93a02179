#pragma once

#include <QtGlobal>

#include <memory>

struct RVMessageItem;
struct RVNoticeMessageItem;

// What an offline sync run saw of one conversation (categoryType 0) or notice group (1): its last
// fetched message and how many fetched messages are new and unseen.
struct RVPreloadChatlistItem {
    quint64 categoryType = 0;
    qint64 groupId = 0; // the chat id, or the notice type
    int insertUnReadCount = 0;
    std::shared_ptr<RVMessageItem> lastChatMessage;
    std::shared_ptr<RVNoticeMessageItem> lastNoticeMessage;
};

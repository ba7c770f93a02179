#pragma once

#include <QString>

#include <memory>

struct RVMessageItem;

// One queued voice download; its guid is its identity in the queue.
struct RVChatLoadItem {
    std::shared_ptr<RVMessageItem> message; // shared with the caller, updated in place on success
    QString fileUrl;
    QString guid;
    qint64 statedSize = 0; // the file's size as the message states it; 0 when it states none
    int retryCount = 0;    // failed attempts so far
    // Asked for by the person (a tap), not only by its row coming into view: it may then be
    // fetched from any address, else from the platform server's own only. Guarded by the
    // queue's lock.
    bool tapped = false;
};

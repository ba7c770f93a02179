#pragma once

#include <QString>

// Where the IM connection hands each pushed text as it arrives, on the link's thread: the
// message centre, which takes texts from any thread and lives as long as the connection.
class RVPushedTextReceiver {
public:
    virtual ~RVPushedTextReceiver() = default;
    virtual void receivedOnlineMessage(const QString& text) = 0;
};

#pragma once

#include <QList>

#include <memory>

struct RVMessageItem;

// The forwarding screen: it implements this and registers as "RVForwardMessageController".
// Push it after giving it the messages to forward, in their order.
class RVForwardMessageScreen {
public:
    virtual ~RVForwardMessageScreen() = default;
    virtual void setMessageList(const QList<std::shared_ptr<RVMessageItem>>& messages) = 0;
};

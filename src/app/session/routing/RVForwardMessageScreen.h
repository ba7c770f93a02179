#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>

struct RVMessageItem;

// The forwarding screen, as the chat screen and the media browser open it by name: they set the
// messages (and optionally a block run after every forwarding pass) before pushing it. It
// implements this and registers as "RVForwardMessageController".
class RVForwardMessageScreen {
public:
    virtual ~RVForwardMessageScreen() = default;
    virtual void setMessageList(const QList<std::shared_ptr<RVMessageItem>>& messageList) = 0;
    virtual void setForwardMessageFinishBlock(std::function<void()> block) = 0;

    static inline const QString kClassName = QStringLiteral("RVForwardMessageController");
};

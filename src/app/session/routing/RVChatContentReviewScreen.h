#pragma once

#include <memory>

struct RVMessageItem;

// The full-screen reader of a text message, opened by a double tap on its bubble. It
// implements this and registers as "RVChatContentReviewController".
class RVChatContentReviewScreen {
public:
    virtual ~RVChatContentReviewScreen() = default;
    virtual void setChatMessage(std::shared_ptr<const RVMessageItem> message) = 0;
};

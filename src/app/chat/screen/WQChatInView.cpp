/*
 * Decides whether the person sees a given conversation: a seen window is enough by itself,
 * otherwise that chat's own screen must be the one on display.
 */
#include "WQChatInView.h"

#include "WQMT_BaseChatController.h"

#include "RVContactItem.h"
#include "RVControllerPushHelper.h"
#include "UIWindow.h"
#include "UserAttention.h"

bool WQChatInView::personSeesChat(qint64 chatId) {
    return UserAttention::shared().windowSeen() || chatOnScreen(chatId);
}

bool WQChatInView::chatOnScreen(qint64 chatId) {
    const UIWindow* window = UIWindow::keyWindow();
    // Something presented covers the chat even though the chat is still the current controller
    // beneath it.
    if (!window || RVControllerPushHelper::getTopPresentCtl()) {
        return false;
    }
    // The cast gives null for another kind of screen, and the chain below then stops before using
    // it.
    auto* chat = qobject_cast<WQMT_BaseChatController*>(RVControllerPushHelper::getCurrentDisplayCtl());
    // The window system is asked last: it costs a round trip.
    return chat && chat->isViewLoaded() && chat->view()->isVisible() && chat->currentChatUser() &&
           chat->currentChatUser()->groupId == chatId &&
           UserAttention::windowOnScreen(window->windowHandle());
}

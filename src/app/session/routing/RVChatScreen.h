#pragma once

struct RVContactItem;

// What the route helper needs of the chat screen, so that it can reuse one on a stack and
// open one for a contact without depending on the chat module. The chat screen implements it
// and registers itself under "WQMT_BaseChatController".
class RVChatScreen {
public:
    virtual ~RVChatScreen() = default;
    virtual void configCurrentChatViewController(const RVContactItem& contact, int chatType) = 0;
    virtual void setAllowsSendVoice(bool allows) = 0;
};

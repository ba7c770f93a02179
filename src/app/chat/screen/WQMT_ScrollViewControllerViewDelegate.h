#pragma once

class QWidget;

// What the chat container reports to the chat screen: edit-bar taps, the reminder banner, the
// pull for older messages and the side-list toggle. Every operation is optional.
class WQMT_ScrollViewControllerViewDelegate {
public:
    virtual ~WQMT_ScrollViewControllerViewDelegate() = default;

    // The tapped edit-bar button; its tag says which (30000 forward, 30001 collect, 30002 delete).
    virtual void scrollViewEditMenuViewClick(QWidget* button) { (void)button; }
    virtual void didClickChatReminderView() {}
    // Load the next older page and report it with getMoreMsgDoneWithNeedRemeberContentOffset.
    virtual void freshMoreMessages() {}
    [[nodiscard]] virtual bool isTranslating() { return false; }
    virtual void chatCtlDidSlideChangedWithExpanded(bool expanded) { (void)expanded; }
};

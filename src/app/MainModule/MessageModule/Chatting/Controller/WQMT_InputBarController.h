#pragma once

#include "WQMT_ScrollViewController.h"
#include "WQMT_ScrollViewControllerDelegate.h"

class WQMT_InputBarControllerDelegate;

// The second layer of the chat screen: where the input bar and its panels sit (keyboard
// tracking, panel switching, text growth, full-screen input) and how the composer hands new
// messages to the later layers through WQMT_InputBarControllerDelegate. The container builds
// the views; this layer moves them.
class WQMT_InputBarController : public WQMT_ScrollViewController, public WQMT_ScrollViewControllerDelegate {
    Q_OBJECT
public:
    using Message = WQMT_ScrollViewController::Message;

    explicit WQMT_InputBarController(QObject* parent = nullptr);
    ~WQMT_InputBarController() override;

    void setMt_InputBarControllerDelegate(WQMT_InputBarControllerDelegate* delegate) {
        m_inputBarDelegate = delegate;
    }
    [[nodiscard]] WQMT_InputBarControllerDelegate* mt_InputBarControllerDelegate() const {
        return m_inputBarDelegate;
    }

    [[nodiscard]] bool isShowVoiceDefalut() const { return m_isShowVoiceDefalut; }
    void setIsShowVoiceDefalut(bool show) { m_isShowVoiceDefalut = show; }
    [[nodiscard]] bool isShouldScrollWithDelegateMethod() const { return m_isShouldScrollWithDelegateMethod; }
    void setIsShouldScrollWithDelegateMethod(bool on) { m_isShouldScrollWithDelegateMethod = on; }
    [[nodiscard]] bool isUserOperateWithKeyboard() const { return m_isUserOperateWithKeyboard; }

    // WQMT_ScrollViewControllerDelegate.
    void resetInputView() override;
    void didClickMoreMenuFunctionItem(const WQMoreMenuItem& item) override;
    void didEndRecordingVoice(const Message& message) override;
    void didCancelRecordingVoice(const Message& message) override;
    void didClickImageForecastBtn() override;

    // Bottom area and bar placement.
    void layoutOtherMenuViewHiden(bool hidden);
    void configToolbarBottomLayoutGuide();
    void setToolbarBottomLayoutGuideConstant(double constant, bool forceLayout);
    void setTableViewInsetsTopValue(double top, double bottom);
    void firstScrollToBottomAnimated(bool animated);
    void refreshInputMenuViewStatus();
    void configisUserOperateWithKeyboardState() { m_isUserOperateWithKeyboard = true; }
    // The conversation id: the chat user's groupId in both chat types.
    [[nodiscard]] qint64 currentUserID() const;
    [[nodiscard]] bool isVoiceRead(const Message& message) const;
    void addForeBackgroundChangeNoti();
    // Leaves the quoted-reply state of the input bar.
    virtual void didTextViewRemoveReplyMessageState() {}

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    WQMT_InputBarControllerDelegate* m_inputBarDelegate = nullptr;
    bool m_isShowVoiceDefalut = false;
    bool m_isShouldScrollWithDelegateMethod = false;
    bool m_isUserOperateWithKeyboard = false;
    bool m_isFirstInit = true;
};

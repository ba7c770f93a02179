#pragma once

#include "PhotoAsset.h"
#include "PhotoImageManager.h"
#include "RVPickedMedia.h"
#include "WQEmojiGroup.h"
#include "WQEmojiMenuView.h"
#include "WQMT_ScrollViewController.h"
#include "WQMT_ScrollViewControllerDelegate.h"
#include "WQMessageInputViewDelegate.h"

#include <QPointer>

#include <optional>

class KeyboardTracker;
class WQMT_InputBarControllerDelegate;
class WQMessageInputView;
class WQMoreMenuView;
struct WQCaptureMediaItem;

// The second layer of the chat screen: where the input bar and its panels sit (keyboard
// tracking, panel switching, text growth, full-screen input), composing and sending text, and
// the more panel's functions; the composer hands new messages to the later layers through
// WQMT_InputBarControllerDelegate. The container builds the views; this layer moves them.
class WQMT_InputBarController : public WQMT_ScrollViewController,
                                public WQMT_ScrollViewControllerDelegate,
                                public WQMessageInputViewDelegate,
                                public WQEmojiMenuViewDelegate {
    Q_OBJECT
public:
    using Message = WQMT_ScrollViewController::Message;

    // Input view types: what sits under the bar.
    enum InputViewType : unsigned { kNone = 0, kKeyboard = 1, kEmoji = 2, kMore = 3, kVoice = 4 };
    static constexpr double kMinimumBarHeight = 53;
    static constexpr double kMinimumBarHeightWithMenu = 93;
    static constexpr double kTextGrowthThreshold = 5;
    static constexpr double kSwitchSeconds = 0.3;
    static constexpr qint64 kPictureSizeLimit = 8 * 1024 * 1024;
    // The newest library photo is offered while it is younger than this.
    static constexpr qint64 kRecentPhotoSeconds = 1800;
    static constexpr int kRecentPhotoSide = 140;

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
    [[nodiscard]] bool isBecomeFirstResponder() const { return m_isBecomeFirstResponder; }
    void setIsBecomeFirstResponder(bool on) { m_isBecomeFirstResponder = on; }
    [[nodiscard]] bool isFullScreenInputState() const { return m_isFullScreenInputState; }
    [[nodiscard]] bool isObserving() const { return m_isObserving; }
    [[nodiscard]] bool isDidEnterBackgroundOrDisappear() const { return m_isDidEnterBackgroundOrDisappear; }
    // The tallest keyboard seen since a chat screen last loaded, less the bottom allowance.
    [[nodiscard]] static double maxKeyboardHeight();

    // The composer's views.
    [[nodiscard]] WQMessageInputView* inputView() { return messageInputView(); }
    [[nodiscard]] WQEmojiMenuView* emojiKeyboard() { return emojiMenuView(); }
    [[nodiscard]] WQMoreMenuView* morePanel() const { return moreMenuView(); }

    // WQMT_ScrollViewControllerDelegate (the container hands the more panel's taps on here too).
    void resetInputView() override;
    void didClickMoreMenuFunctionItem(const WQMoreMenuItem& item) override;
    void didEndRecordingVoice(const Message& message) override;
    void didCancelRecordingVoice(const Message& message) override;
    void didClickImageForecastBtn() override;
    // Shows the newest library photo when it is recent (panel shown) or hides the offer.
    void readPhotoFromSystemPhotoGroupWithHidden(bool hidden);
    [[nodiscard]] const std::optional<PhotoAsset>& topAsset() const { return m_topAsset; }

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
    void didEnterBackGround();
    void didEnterForeground();
    // The text field's content height changed (the bar grows and shrinks with it).
    void inputTextContentSizeChanged(double newHeight, double oldHeight);

    // Composing and sending text.
    void sendNormalMessage(const RichAttributedString& text, bool isScreenShow);
    // Puts the bar in the quoted-reply state for the message (the bar grows by the strip).
    void configComposeApplyMessage(const Message& message);
    virtual void didTextViewRemoveReplyMessageState() override;
    void presentATUser();
    // The emoji keyboard's groups, as the data manager builds them.
    void configEmojiGroups(const WQEmojiGroupList& groups);

    // WQMessageInputViewDelegate.
    void inputTextViewWillBeginEditing(WQAttributedTextView* textView) override;
    void inputTextViewDidBeginEditing(WQAttributedTextView* textView) override;
    void inputTextViewDidFullScreenInputChanged(bool fullScreen) override;
    void didSendVoiceAction(bool selected) override;
    void didSendTextAction(const RichAttributedString& text) override;
    void didSendATTextViewAction() override;
    void didSendFaceAction(bool selected) override;
    void didSelectedMultipleMediaAction(bool selected) override;
    void didContentConstantlyChange(QPlainTextEdit* textView) override;
    void didRecentEmotionViewShow(bool selected) override;
    void didRecognizedTapReplyMesssageAct() override;

    // WQEmojiMenuViewDelegate.
    void emojiKeyboard(WQEmojiMenuView* keyboard, const std::shared_ptr<const WQEmoji>& item) override;
    void emojiKeyboardDidClickDeleteBtn() override;
    void emojiKeyboardSendButtonDown() override;

    // More panel: the screens it opens and what they give back.
    void didClickMoreTypePhoto();
    void didClickMoreTypeFile();
    void didClickMoreTypeShortVideo();
    void didClickMoreTypeLocation();
    // What the photo picker and the recent photo's preview hand back (opened through the registry).
    void didSendPhotoList(const QList<RVPickedMedia>& items, int messageType, bool isOriginal);
    void didSendEditPhoto(const RVPickedMedia& photo, int messageType);
    // The camera screen's send handler: one picture or video message.
    void sendMessage(const WQCaptureMediaItem& item);
    void sendFileMessages(const QList<std::shared_ptr<RVMessageItem>>& files);
    void sendLocation(double latitude, double longitude, const QString& name, const QString& address);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    void addObservers();
    void removeObservers();
    void keyboardFrameChanged(const QRect& frame, bool opening, bool closing);
    void showPanel(QWidget* panel, bool shown);
    void applyBarHeight();
    void updateEmojiDeleteButton();
    // The picker's results go to the chat while it is still there.
    [[nodiscard]] RVSendPickedMediaBlock sendPickedMediaBlock();
    [[nodiscard]] RVSendEditedPhotoBlock sendEditedPhotoBlock();
    void scrollDelegateToBottom();
    [[nodiscard]] double barHeightLimit() const;

    WQMT_InputBarControllerDelegate* m_inputBarDelegate = nullptr;
    QPointer<KeyboardTracker> m_keyboardTracker;
    bool m_isShowVoiceDefalut = false;
    bool m_isShouldScrollWithDelegateMethod = false;
    bool m_isUserOperateWithKeyboard = false;
    bool m_isBecomeFirstResponder = false;
    bool m_isFullScreenInputState = false;
    bool m_isFirstInit = true;
    bool m_isDidEnterBackgroundOrDisappear = true;
    bool m_isObserving = false;
    std::optional<PhotoAsset> m_topAsset;
    PhotoImageManager::RequestId m_topAssetRequest = 0; // only the latest read may show the offer
};

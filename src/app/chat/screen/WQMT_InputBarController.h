#pragma once

#include "RVPhotoPickerOptions.h"
#include "RVPickedMedia.h"
#include "WQEmojiGroup.h"
#include "WQEmojiMenuView.h"
#include "WQMT_ScrollViewController.h"
#include "WQMessageInputViewDelegate.h"

#include <QPointer>

#include <optional>

class KeyboardTracker;
class ChatConversation;
class UIViewController;
class WQMessageInputView;
struct WQCaptureMediaItem;

// The chat screen's input-bar part: where the input bar and its panels sit (keyboard tracking,
// panel switching, text growth, full-screen input), composing text, and the more panel's
// functions. What it composes the conversation makes and sends. The container builds the views;
// this part moves them.
class WQMT_InputBarController : public QObject,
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

    // screen presents the pickers and owns the keyboard tracking's view.
    WQMT_InputBarController(UIViewController* screen, ChatConversation* conversation,
                            WQMT_ScrollViewController* container);
    ~WQMT_InputBarController() override;

    // The screen's moments, in the order the screen calls its parts.
    void viewDidLoad();
    void viewWillAppear();
    void viewDidAppear();
    void viewWillDisappear();
    void viewDidLayoutSubviews();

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

    // The composer's bar; its panels are the container's, made on first use.
    [[nodiscard]] WQMessageInputView* inputView() { return m_container->messageInputView(); }

    // Closes the keyboard or panel under the bar.
    void resetInputView();
    // The container's more panel.
    void didClickMoreMenuFunctionItem(const WQMoreMenuItem& item);
    // The voice panel withdrew its placeholder row.
    void didCancelRecordingVoice(const Message& message);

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
    void didTextViewRemoveReplyMessageState() override;
    void presentATUser();
    // The emoji keyboard's groups, as the data manager builds them; kept for a keyboard not made
    // yet.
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

    // The picker's results go to the chat while it is still there.
    [[nodiscard]] RVSendPickedMediaBlock sendPickedMediaBlock();
    [[nodiscard]] RVSendEditedPhotoBlock sendEditedPhotoBlock();
    // What the photo picker and the recent photo's preview share in the chat.
    [[nodiscard]] static RVPhotoPickerOptions pickerOptions(RVPhotoPickerOptions::Type type);

signals:
    void morePanelShown(bool shown);
    void morePanelItemChosen();
    // The newest row should come into view.
    void bottomWanted(bool animated);
    void recentEmojiShown(bool shown);

private:
    void addObservers();
    void removeObservers();
    void keyboardFrameChanged(const QRect& frame, bool opening, bool closing);
    // The panel under the bar for an input view type, made first when make is set; null for
    // the keyboard and none.
    QWidget* panelOfType(unsigned type, bool make);
    void setUpEmojiKeyboard(WQEmojiMenuView* keyboard);
    void showPanel(QWidget* panel, bool shown);
    void switchPanels(bool hidden);
    void hideClosedPanels();
    void closeOnEscape(QWidget* panel);
    void applyBarHeight();
    void updateEmojiDeleteButton();
    void scrollDelegateToBottom();
    [[nodiscard]] double barHeightLimit() const;

    UIViewController* m_screen;
    ChatConversation* m_conversation;
    WQMT_ScrollViewController* m_container;
    QPointer<KeyboardTracker> m_keyboardTracker;
    WQEmojiGroupList m_emojiGroups;
    bool m_isShowVoiceDefalut = false;
    bool m_isShouldScrollWithDelegateMethod = false;
    bool m_isUserOperateWithKeyboard = false;
    bool m_isBecomeFirstResponder = false;
    bool m_isFullScreenInputState = false;
    bool m_isFirstInit = true;
    bool m_isDidEnterBackgroundOrDisappear = true;
    bool m_isObserving = false;
};

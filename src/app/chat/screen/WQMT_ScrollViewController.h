#pragma once

#include "ChatConversation.h"
#include "IndexPath.h"
#include "UIScrollViewDelegate.h"
#include "UIViewController.h"
#include "WQBaseMessageCell.h"
#include "WQEmojiMenuView.h"
#include "WQMessageInputView.h"
#include "WQMoreMenuView.h"
#include "WQMoreMenuViewDelegate.h"

#include <QList>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QVariantMap>

#include <functional>

#include <memory>

class QLabel;
class QWidget;
class RVButton;
class UIActivityIndicatorView;
class UIImageView;
class UIScrollView;
class UITableView;
class RVChatVoiceRecording;
class WQChatEditBar;
struct RVChatListItem;
struct RVContactItem;
struct RVMessageItem;
struct WQMoreMenuItem;

// YES on a device with a bottom safe-area inset: the chat screens then keep a 34-point bottom
// allowance, an 88-point top bar and a 44-point status strip (else 0, 64 and 20).
[[nodiscard]] bool hasHomeIndicatorInset();

// The chat screen's container part: it builds the screen's views (the container that slides the
// side chat list in beside the message table, the input bar and, on their first show, its three
// panels, the home-indicator filler, the edit bar, the new-message button and the loading header)
// into the screen's view, keeps the layout state the input bar sets, and turns the message table's
// scrolling (which the table part hands on) into history loads and bottom tracking. Taps on its
// own views and the table's settling it reports by signals. Main thread only.
class WQMT_ScrollViewController : public QObject, public UIScrollViewDelegate, public WQMoreMenuViewDelegate {
    Q_OBJECT
public:
    using Message = std::shared_ptr<RVMessageItem>;
    using MessageList = QList<Message>;

    // Builds into screen's view once it loads; the voice panel's recordings go to conversation.
    WQMT_ScrollViewController(UIViewController* screen, ChatConversation* conversation);
    ~WQMT_ScrollViewController() override;

    // The screen's moments, in the order the screen calls its parts.
    void viewDidLoad();
    void viewWillAppear();
    void viewDidAppear();
    void viewWillDisappear();
    void viewDidDisappear();
    void viewDidLayoutSubviews();

    // Configuration, set before the view loads.
    [[nodiscard]] bool allowsSendVoice() const { return m_allowsSendVoice; }
    void setAllowsSendVoice(bool allows) { m_allowsSendVoice = allows; }
    [[nodiscard]] bool allowsSendMultiMedia() const { return m_allowsSendMultiMedia; }
    void setAllowsSendMultiMedia(bool allows) { m_allowsSendMultiMedia = allows; }
    [[nodiscard]] bool allowsSendFace() const { return m_allowsSendFace; }
    void setAllowsSendFace(bool allows) { m_allowsSendFace = allows; }
    [[nodiscard]] bool isAllowSideMenu() const { return m_allowSideMenu; }
    void setAllowSideMenu(bool allows) { m_allowSideMenu = allows; }
    [[nodiscard]] bool allowsChatlistDisplay() const { return m_allowsChatlistDisplay; }
    // Shows the side-list toggle button exactly when allowed.
    void setAllowsChatlistDisplay(bool allows);
    [[nodiscard]] bool isChatBackgroundSkinEnable() const { return m_isChatBackgroundSkinEnable; }

    [[nodiscard]] const QList<std::shared_ptr<RVChatListItem>>& chatlistArray() const {
        return m_chatlistArray;
    }
    void setChatlistArray(QList<std::shared_ptr<RVChatListItem>> rows) { m_chatlistArray = std::move(rows); }
    [[nodiscard]] const MessageList& mSelectedMsgArray() const { return m_selectedMsgArray; }
    void setMSelectedMsgArray(MessageList rows) { m_selectedMsgArray = std::move(rows); }
    [[nodiscard]] QVariantMap& voiceDictionary() { return m_voiceDictionary; }
    [[nodiscard]] WQBaseMessageCell* currentCell() const { return m_currentCell; }
    void setCurrentCell(WQBaseMessageCell* cell) { m_currentCell = cell; }
    [[nodiscard]] const Message& recordingVoiceMsg() const { return m_recordingVoiceMsg; }
    void setRecordingVoiceMsg(Message message) { m_recordingVoiceMsg = std::move(message); }

    // Views. The getters marked "made on first use" create their view when first read.
    [[nodiscard]] UIScrollView* tableViewContainer() const { return m_tableViewContainer; }
    UITableView* chatlistTableView(); // made on first use
    [[nodiscard]] UITableView* messageTableView() const { return m_messageTableView; }
    // The input bar, made once when the view is built; null after the controller let it go.
    WQMessageInputView* messageInputView();
    // The bottom panels, made on first use: the chat opens without them, and the input bar asks
    // for one as it first shows it. The "IfMade" getters make nothing.
    QWidget* voiceRecordView();
    WQEmojiMenuView* emojiMenuView();
    WQMoreMenuView* moreMenuView();
    [[nodiscard]] QWidget* voiceRecordViewIfMade() const { return m_voiceRecordView; }
    [[nodiscard]] WQEmojiMenuView* emojiMenuViewIfMade() const { return m_emojiMenuView; }
    [[nodiscard]] WQMoreMenuView* moreMenuViewIfMade() const { return m_moreMenuView; }
    [[nodiscard]] QWidget* homendicatorView() const { return m_homendicatorView; }
    QWidget* fullScreenStatusView(); // made on first use
    QWidget* editBottomMenuView();   // made on first use
    [[nodiscard]] RVButton* editForwardBtn() const;
    [[nodiscard]] RVButton* editCollcetBtn() const;
    [[nodiscard]] RVButton* editDeleteBtn() const;
    [[nodiscard]] RVButton* mSlidingBtn() const { return m_slidingBtn; }
    RVButton* noRunToBottomMessageButton(); // made on first use
    QLabel* noMessageLabel();               // made on first use
    QWidget* freshView();                   // made on first use
    UIActivityIndicatorView* freshActiveView();

    // Layout state, written by the input bar.
    [[nodiscard]] unsigned textViewInputViewType() const { return m_textViewInputViewType; }
    void setTextViewInputViewType(unsigned type) { m_textViewInputViewType = type; }
    [[nodiscard]] double inputViewBottomLayoutConstraint() const { return m_inputViewBottomLayoutConstraint; }
    void setInputViewBottomLayoutConstraint(double value) { m_inputViewBottomLayoutConstraint = value; }
    [[nodiscard]] double inputTextViewConstraintHeight() const { return m_inputTextViewConstraintHeight; }
    void setInputTextViewConstraintHeight(double value) { m_inputTextViewConstraintHeight = value; }
    // The input bar's lowest allowed top (110 at first); the full-screen input changes it.
    [[nodiscard]] double fullScreenInputViewTopConstraint() const {
        return m_fullScreenInputViewTopConstraint;
    }
    void setFullScreenInputViewTopConstraint(double value) { m_fullScreenInputViewTopConstraint = value; }
    [[nodiscard]] double start_y() const { return m_startY; }

    // Flags the parts share.
    [[nodiscard]] bool isUserScrolling() const { return m_isUserScrolling; }
    [[nodiscard]] bool isUserDidDragged() const { return m_isUserDidDragged; }
    [[nodiscard]] bool isViewWillDisappear() const { return m_isViewWillDisappear; }
    [[nodiscard]] bool isViewDidAppear() const { return m_isViewDidAppear; }
    [[nodiscard]] bool isEditingState() const { return m_isEditingState; }
    void setIsEditingState(bool on) { m_isEditingState = on; }
    [[nodiscard]] bool isRecordingVoice() const { return m_isRecordingVoice; }
    void setIsRecordingVoice(bool on) { m_isRecordingVoice = on; }
    [[nodiscard]] bool isNoMoreChatMsg() const { return m_isNoMoreChatMsg; }
    void setIsNoMoreChatMsg(bool on) { m_isNoMoreChatMsg = on; }
    [[nodiscard]] bool isFirstLoadData() const { return m_isFirstLoadData; }
    void setIsFirstLoadData(bool on) { m_isFirstLoadData = on; }
    [[nodiscard]] bool isNeedFreshNow() const { return m_isNeedFreshNow; }
    [[nodiscard]] bool isLoading() const { return m_isLoading; }
    [[nodiscard]] bool isMeetFreshRequire() const { return m_isMeetFreshRequire; }
    [[nodiscard]] bool isShouldRunToBottom() const { return m_isShouldRunToBottom; }
    void setIsShouldRunToBottom(bool on) { m_isShouldRunToBottom = on; }
    [[nodiscard]] qint64 noRunBottomMessageNumber() const { return m_noRunBottomMessageNumber; }
    void setNoRunBottomMessageNumber(qint64 number) { m_noRunBottomMessageNumber = number; }

    // Appearance.
    void setBackgroundColor(const QColor& color);
    // Null removes the background picture.
    void setBackgroundImage(const QImage& image);

    // More panel.
    void didClickMoreMenuFunctionItem(const WQMoreMenuItem& item) override;

    void showNoMsgLabel();
    void hideNoMsgLabel();

    // Side list.
    void chatSlidingBtnClick();

    // History loading, bottom tracking, speech-to-text row and edit bar.
    void freshMoreMessage();
    // A page was put into messageArray; keeps the reading position, or scrolls to the bottom.
    void getMoreMsgDoneWithNeedRemeberContentOffset(bool scrollToBottom);
    void hideFreshView();
    void didClickRunToBottomBtn();
    // none: no message is ticked, so the edit-bar buttons are dimmed and disabled.
    void configEditBtnsState(bool none);
    void editMenuViewClick(QWidget* button);

    // Scroll callbacks of the container, and of the side list and message table as the table
    // part hands them on.
    void scrollViewWillBeginDragging(UIScrollView* scrollView) override;
    void scrollViewDidEndDragging(UIScrollView* scrollView, bool willDecelerate) override;
    void scrollViewDidEndDecelerating(UIScrollView* scrollView) override;
    void scrollViewDidScroll(UIScrollView* scrollView) override;
    void scrollViewWillEndDragging(UIScrollView* scrollView, QPointF velocity,
                                   QPointF* targetContentOffset) override;
    // Up from the oldest row, or a wheel turned up at the top: the page a pull loads, at once.
    void scrollViewDidAskPastTop(UIScrollView* scrollView) override;

    static constexpr double kSideListWidth = 54;
    static constexpr double kPanelHeight = 240;
    static constexpr double kInputBarHeight = 55;
    static constexpr double kInputBarMinimumHeight = 53;
    static constexpr double kInputBarLowestTop = 110;
    static constexpr double kFreshHeaderHeight = 40;
    static constexpr double kPreloadBand = 500;
    static constexpr double kBottomBand = 240;
    static constexpr double kTopAudioCellDelay = 0.15;
    static constexpr int kMessageTableTag = 100;
    static constexpr int kChatlistTableTag = 200;
    static constexpr int kEditButtonTagBase = 30000; // WQChatEditBar's first tag
    inline static const QString kOpenSideListKey =
        QStringLiteral("WQUserDefaultsKeyOfOpenChatSliderViewNotification");
    inline static const QString kNoMoreMessages = QStringLiteral("没有更多消息了");

    // Where the bottom panels rest: their bottom this far below the view's bottom (240 parks
    // them under the screen). The input bar moves them.
    void setPanelBottomOffset(QWidget* panel, double offset);
    // Lays the input bar out again from inputViewBottomLayoutConstraint and its height.
    void setInputBarHeight(double height);
    [[nodiscard]] double inputBarHeight() const { return m_inputBarHeight; }
    void layoutInputBar();
    [[nodiscard]] double bottomAllowance() const;
    [[nodiscard]] double topBarHeight() const;

signals:
    // The emoji keyboard was just made, empty and hidden: its groups and delegate are the input
    // bar's to give.
    void emojiMenuViewMade(WQEmojiMenuView* keyboard);
    void moreMenuItemTapped(const WQMoreMenuItem& item);
    // The voice panel took its finger off without sending.
    void voiceRecordingCancelled(const Message& placeholder);
    void editButtonTapped(QWidget* button);
    void olderMessagesWanted();
    // The message table has stood still for a moment after scrolling.
    void visibleRowsSettled();

private:
    void initilzer();
    void scrollCtlCommonInit();
    void createTableViewContainer();
    void createMessageTableView();
    void configSlidingImageView();
    void setColors();
    void registerVoice();
    void layoutContainerContent();
    void placeBottomPanel(QWidget* panel);
    void showSideListWhileScrolledIn();
    void setSlidingButtonImage(bool expanded);
    // The loading header over the rows; the reading position is noted first, to be kept when
    // the page is in.
    void showFreshHeader();

    bool m_allowsSendVoice = true;
    bool m_allowsSendMultiMedia = true;
    bool m_allowsSendFace = true;
    bool m_allowSideMenu = true;
    bool m_allowsChatlistDisplay = false;
    bool m_isChatBackgroundSkinEnable = false;
    UIViewController* m_screen;
    ChatConversation* m_conversation;
    QList<std::shared_ptr<RVChatListItem>> m_chatlistArray;
    MessageList m_selectedMsgArray;

    QVariantMap m_voiceDictionary;
    QPointer<WQBaseMessageCell> m_currentCell;
    Message m_recordingVoiceMsg;

    UIScrollView* m_tableViewContainer = nullptr;
    UITableView* m_chatlistTableView = nullptr;
    UITableView* m_messageTableView = nullptr;
    QPointer<WQMessageInputView> m_messageInputView;
    QWidget* m_voiceRecordView = nullptr;
    RVChatVoiceRecording* m_voiceRecording = nullptr;
    WQEmojiMenuView* m_emojiMenuView = nullptr;
    WQMoreMenuView* m_moreMenuView = nullptr;
    QWidget* m_inputFillerView = nullptr;
    QWidget* m_homendicatorView = nullptr;
    QWidget* m_fullScreenStatusView = nullptr;
    WQChatEditBar* m_editBottomMenuView = nullptr;
    RVButton* m_slidingBtn = nullptr;
    RVButton* m_noRunToBottomMessageButton = nullptr;
    QPointer<QLabel> m_noMessageLabel;
    QPointer<QWidget> m_freshView;
    QPointer<UIActivityIndicatorView> m_freshActiveView;
    QPointer<QWidget> m_backgroundImageView;

    unsigned m_textViewInputViewType = 0;
    double m_inputViewBottomLayoutConstraint = 0;
    double m_inputTextViewConstraintHeight = kInputBarMinimumHeight;
    double m_fullScreenInputViewTopConstraint = kInputBarLowestTop;
    double m_inputBarHeight = kInputBarHeight;
    double m_startY = 0;

    bool m_isUserScrolling = false;
    bool m_isUserDidDragged = false;
    bool m_isViewWillDisappear = false;
    bool m_isViewDidAppear = false;
    bool m_isEditingState = false;
    bool m_isRecordingVoice = false;
    bool m_isNoMoreChatMsg = false;
    bool m_isFirstLoadData = false;
    bool m_isNeedFreshNow = false;
    bool m_isLoading = false;
    bool m_isMeetFreshRequire = false;
    bool m_isShouldRunToBottom = false;
    qint64 m_noRunBottomMessageNumber = 0;

    QSizeF m_lastContentSize;
    QPointF m_lastContentOffset;
    bool m_isMessageInputViewInit = false;
    quint64 m_topAudioCellTask = 0;
};

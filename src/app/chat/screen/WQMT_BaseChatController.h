#pragma once

#include "RVButton.h"
#include "RVChatScreen.h"
#include "RVMenuCtlView.h"
#include "RVMessageKind.h"
#include "WQChatHistoryPaging.h"
#include "WQMT_ScrollViewControllerViewDelegate.h"
#include "WQMT_TableViewController.h"
#include "WQMT_TableViewControllerDelegte.h"

#include <QLabel>
#include <QPointer>
#include <QStringList>

class WQChatHistoryPaging;
class WQChatLongPressMenu;
class WQChatMultiSelect;
class WQChatVoicePlayback;
class WQChatVoiceTranslation;
class WQEmojiDataManager;
struct Notification;

// The chat screen the rest of the app opens: the last layer of the chain. It points the layers
// below at one conversation (re-pointable without being made again), loads its first page,
// appends pushed and synced messages, shows a banner for other conversations, and builds its
// navigation bar; the conversation model (ChatConversation) holds the rows, read reports, draft
// and sends. Older pages (WQChatHistoryPaging), the
// long-press menu (WQChatLongPressMenu), multi-select (WQChatMultiSelect) and voice
// (WQChatVoicePlayback, WQChatVoiceTranslation) are helpers it owns and passes its hooks to.
// Registered as "WQMT_BaseChatController". Main thread, except the store reads of paging and
// the read scan, which run on the global queue.
class WQMT_BaseChatController : public WQMT_TableViewController,
                                public RVChatScreen,
                                public WQMT_TableViewControllerDelegte,
                                public WQMT_ScrollViewControllerViewDelegate,
                                private WQChatHistoryPagingHost {
    Q_OBJECT
public:
    using Message = WQMT_TableViewController::Message;
    using MessageList = WQMT_TableViewController::MessageList;

    explicit WQMT_BaseChatController(QObject* parent = nullptr);
    ~WQMT_BaseChatController() override;

    static void registerScreen();

    // RVChatScreen.
    void configCurrentChatViewController(const RVContactItem& contact, int chatType) override;
    void setAllowsSendVoice(bool allows) override { WQMT_TableViewController::setAllowsSendVoice(allows); }
    void didSelectChatlist(const IndexPath& indexPath) override;

    // Container and table answers.
    void freshMoreMessages() override;
    void freshMorePersonalMessage();
    [[nodiscard]] bool isTranslating() override;
    void didClickChatReminderView() override {}
    void scrollViewEditMenuViewClick(QWidget* button) override;

    // Composer answers.
    void sendMessage(const Message& message, qint64 chatType) override;
    void inputBarClickResentEmojiShow(bool show) override;
    void chatCtlShouldReconfigMenuItems() override;
    void inputBarContentConstantlyChange(QWidget* textView) override { (void)textView; }
    void alertClickDeleteMessage() override;

    // Bubble gestures.
    [[nodiscard]] UINavigationController* cellGestureResponseNavigationController() override;
    [[nodiscard]] UITableView* cellGestureResponseTableView() override;
    [[nodiscard]] QList<Message> cellGestureResponseDataSource() override;
    void cellGestureResetInputStatus() override;
    void cellGestureClickApplyMessageWithMsgid(qint64 msgid) override;
    void cellGestureLongPressCell(WQBaseMessageCell* cell, const QRectF& rect) override;
    void cellGetureClickResendMessage(const Message& message) override;
    void cellGetureClickCancelMessage(const Message& message) override;
    void cellGesturePlayVoiceOfMessageCell(WQBaseMessageCell* cell) override;
    void messageCellDidClickTranslateAudioMessage(const Message& message) override;
    void messageCellDidRetryTranslate(const Message& message) override;

    // Voice playing and speech-to-text.
    void beginTranslateVoiceWithMessage(const Message& message);
    [[nodiscard]] WQChatVoicePlayback* voicePlayback() const { return m_voicePlayback; }
    [[nodiscard]] WQChatVoiceTranslation* voiceTranslation() const { return m_voiceTranslation; }

    // Conversation.
    void configData();
    void initMessageData();
    void initChatlistData();
    void delayInitChatlistData();
    void removeOldState();
    void removeOldData();
    void saveDraftMessage(bool clearInput, bool isBackGround);
    void updateChatlistLastMessage(const QString& text);
    void configMenuCtlItems();
    void registerNotificationCenter();

    // Incoming messages and read reports.
    void receivedNewMessageNoti(const Message& message);
    void syncChatlistFinish(const MessageList& stored);
    void revokeMsg(const Message& note);
    void didEnterBackgroundAndReadMessage();
    void applicationWillTerminate();
    virtual void timerFireHideInputState() {}

    // Navigation bar.
    void configNavigationItem();
    void configNavigationView();
    void configWorkRedPointNav(const QString& text);
    void didMessageUnReadCountChanged();
    void refreshVoicePlayModeStatus();
    void back();
    void didClickPersonDetailBtn();
    [[nodiscard]] QLabel* titleLabel() const { return m_titleLabel; }
    [[nodiscard]] RVButton* navEarpieceModeBtn() const { return m_navEarpieceModeBtn; }
    [[nodiscard]] RVButton* unreadBadgeLabel() const { return m_unreadBadgeLabel; }
    [[nodiscard]] QWidget* navigationTitleView() const { return m_titleView; }

    // Long-press menu and its actions, and multi-select.
    void operationCopy();
    void operationForward();
    void operationRevoke();
    void operationTranslateVoice();
    void operationChangeVoicePlayType();
    void operationMore();
    void editForwardBtnClick();
    void editCollectBtnClick(QWidget* button) override { (void)button; }
    void editDeleteBtnClick();
    void onCancelBtnClick();
    [[nodiscard]] RVMenuCtlView* menuCtlView() const;

    // Pure rules, for the screen and its tests.
    // Back-button badge: its text and width for n unread messages elsewhere (n >= 1).
    [[nodiscard]] static QPair<QString, int> unreadBadge(int count);

    [[nodiscard]] bool isFirstLoad() const { return m_isFirstLoad; }
    [[nodiscard]] bool isPersonMessageFreshed() const;
    [[nodiscard]] bool isReceivedNewMessageInserting() const { return m_isReceivedNewMessageInserting; }
    [[nodiscard]] bool isNavigationControllerBarsChanged() const {
        return m_isNavigationControllerBarsChanged;
    }

    inline static const QString kScreenName = QStringLiteral("WQMT_BaseChatController");
    inline static const QString kAudioPlayStateKey = QStringLiteral("RVUserDefaultsOfAudioPlayState");
    inline static const QString kFileDeleted = QStringLiteral("文件已被删除，无法发送");
    static constexpr double kNavigationDelay = 0.4;
    static constexpr double kChatlistDelay = 0.3;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void configVoiceCell(WQBaseMessageCell* cell, const Message& message) override;

private:
    // History paging.
    [[nodiscard]] qint64 historyChatId() const override;
    [[nodiscard]] bool historyIsGroup() const override;
    [[nodiscard]] MessageList historyRows() const override;
    void historyReplaceRows(const std::function<MessageList(const MessageList& now)>& make) override;
    [[nodiscard]] bool historyStoreDry() const override;
    void setHistoryStoreDry() override;
    void historyStoredMessagesLoaded(qint64 count) override;
    void historyPageShown(bool scrollToBottom) override;
    void historyLoadEnded() override;
    void historyReachedStart() override;

    [[nodiscard]] bool isInNavigationStack() const;
    [[nodiscard]] QString inputText() const;
    void setInputText(const QString& text);
    void leaveConversation();
    // Stops the voice playing and drops the speech-to-text queue of the conversation shown.
    void stopVoiceWork();

    WQEmojiDataManager* m_emojiDataManager = nullptr;
    WQChatVoicePlayback* m_voicePlayback;
    WQChatVoiceTranslation* m_voiceTranslation;
    WQChatHistoryPaging* m_paging;
    WQChatMultiSelect* m_multiSelect;
    WQChatLongPressMenu* m_longPressMenu;
    QPointer<QLabel> m_titleLabel;
    QPointer<RVButton> m_navEarpieceModeBtn;
    QPointer<RVButton> m_unreadBadgeLabel;
    QPointer<QWidget> m_titleView;
    bool m_isFirstLoad = true;
    bool m_isShouldShowATSliderView = false;
    bool m_isNavigationControllerBarsChanged = false;
    bool m_isDelayInitChatlistData = false;
    bool m_isReceivedNewMessageInserting = false;
    quint64 m_navigationTask = 0;
};

#pragma once

#include "RVButton.h"
#include "RVChatScreen.h"
#include "RVMenuCtlView.h"
#include "RVMessageKind.h"
#include "UIViewController.h"
#include "WQChatHistoryPaging.h"
#include "WQChatNavigationBar.h"
#include "WQChatRecentPhotoOffer.h"
#include "WQChatReminderBanner.h"
#include "WQMT_InputBarController.h"
#include "WQMT_ScrollViewController.h"
#include "WQMT_TableViewController.h"

#include <QLabel>
#include <QPointer>
#include <QStringList>

class ChatConversation;
class WQChatBubbleGestures;
class WQChatHistoryPaging;
class WQChatLongPressMenu;
class WQChatMultiSelect;
class WQChatPartnerActions;
class WQChatVoicePlayback;
class WQChatVoiceTranslation;
class WQEmojiDataManager;
struct Notification;

// The chat screen the rest of the app opens. It is composed of parts, each with one job, that
// follow one conversation model (ChatConversation: rows, history state, read reports, draft,
// sends): the container builds the views and tracks the table's scrolling, the input bar moves
// the bar and its panels and composes, the table part is the data source and delegate of the
// tables, and the bubbles' gestures come in through WQChatBubbleGestures. The screen points them
// at a conversation (re-pointable without being made again), loads its first page, appends
// pushed and synced messages, shows a banner for other conversations, and builds its navigation
// bar. Older pages (WQChatHistoryPaging), the long-press menu (WQChatLongPressMenu),
// multi-select (WQChatMultiSelect) and voice (WQChatVoicePlayback, WQChatVoiceTranslation) are
// helpers it owns. Registered as "WQMT_BaseChatController". Main thread, except the store reads
// of paging and the read scan, which run on the global queue.
class WQMT_BaseChatController : public UIViewController,
                                public RVChatScreen,
                                private WQChatHistoryPagingHost {
    Q_OBJECT
public:
    using Message = WQMT_ScrollViewController::Message;
    using MessageList = WQMT_ScrollViewController::MessageList;

    explicit WQMT_BaseChatController(QObject* parent = nullptr);
    ~WQMT_BaseChatController() override;

    // The conversation shown and the parts that show it.
    [[nodiscard]] ChatConversation* conversation() const { return m_conversation; }
    [[nodiscard]] WQMT_ScrollViewController* container() const { return m_container; }
    [[nodiscard]] WQMT_InputBarController* inputBar() const { return m_inputBar; }
    [[nodiscard]] WQMT_TableViewController* table() const { return m_table; }
    [[nodiscard]] const MessageList& messageArray() const;
    [[nodiscard]] UITableView* messageTableView() const { return m_container->messageTableView(); }
    [[nodiscard]] const std::shared_ptr<RVContactItem>& currentChatUser() const;
    [[nodiscard]] qint64 currentChatType() const;

    static void registerScreen();

    // RVChatScreen.
    void configCurrentChatViewController(const RVContactItem& contact, int chatType) override;
    void setAllowsSendVoice(bool allows) override { m_container->setAllowsSendVoice(allows); }
    void didSelectChatlist(const IndexPath& indexPath);

    // Parts' requests.
    void freshMoreMessages();
    void freshMorePersonalMessage();
    [[nodiscard]] bool isTranslating() const;
    void scrollViewEditMenuViewClick(QWidget* button);
    void inputBarClickResentEmojiShow(bool show);
    void alertClickDeleteMessage();

    // Bubble gestures (what WQChatBubbleGestures hands on), and the row of the active menu.
    [[nodiscard]] IndexPath menuControllerSelectedIndexPath() const { return m_menuIndexPath; }
    void setMenuControllerSelectedIndexPath(const IndexPath& indexPath) { m_menuIndexPath = indexPath; }
    void cellGestureResetInputStatus();
    void cellGestureLongPressCell(WQBaseMessageCell* cell, const QRectF& rect);
    void cellGetureClickResendMessage(const Message& message);
    void cellGetureClickCancelMessage(const Message& message);
    void cellGesturePlayVoiceOfMessageCell(WQBaseMessageCell* cell);
    void messageCellDidClickTranslateAudioMessage(const Message& message);
    void messageCellDidRetryTranslate(const Message& message);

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
    void registerNotificationCenter();

    // Incoming messages and read reports.
    void receivedNewMessageNoti(const Message& message);
    void syncChatlistFinish(const MessageList& stored);
    void revokeMsg(const Message& note);
    void didEnterBackgroundAndReadMessage();
    void applicationWillTerminate();

    // The parts laid over the screen: navigation bar, reminder banner, recent-photo offer.
    [[nodiscard]] WQChatNavigationBar* navigationBar() const { return m_navigationBar; }
    [[nodiscard]] WQChatReminderBanner* reminderBanner() const { return m_reminderBanner; }
    [[nodiscard]] WQChatRecentPhotoOffer* recentPhotoOffer() const { return m_recentPhoto; }
    // The navigation bar's contact-detail button: the conversation counts as read, and the
    // partner's details show.
    void didClickPersonDetailBtn();

    // Long-press menu and its actions, and multi-select.
    void operationCopy();
    void operationForward();
    void operationRevoke();
    void operationTranslateVoice();
    void operationChangeVoicePlayType();
    void operationMore();
    void editForwardBtnClick();
    void editDeleteBtnClick();
    void onCancelBtnClick();
    [[nodiscard]] RVMenuCtlView* menuCtlView() const;

    [[nodiscard]] bool isFirstLoad() const { return m_isFirstLoad; }
    [[nodiscard]] bool isPersonMessageFreshed() const;
    [[nodiscard]] bool isReceivedNewMessageInserting() const { return m_isReceivedNewMessageInserting; }

    inline static const QString kScreenName = QStringLiteral("WQMT_BaseChatController");
    inline static const QString kFileDeleted = QStringLiteral("文件已被删除，无法发送");
    static constexpr double kChatlistDelay = 0.3;

    [[nodiscard]] bool shouldAutorotate() const override { return true; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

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

    void connectParts();
    void wireViews();
    [[nodiscard]] bool isInNavigationStack() const;
    [[nodiscard]] QString inputText() const;
    void setInputText(const QString& text);
    void leaveConversation();
    // Stops the voice playing and drops the speech-to-text queue of the conversation shown.
    void stopVoiceWork();

    ChatConversation* m_conversation;
    WQMT_ScrollViewController* m_container;
    WQMT_InputBarController* m_inputBar;
    WQMT_TableViewController* m_table;
    WQChatNavigationBar* m_navigationBar;
    WQChatPartnerActions* m_partnerActions;
    WQChatReminderBanner* m_reminderBanner;
    WQChatRecentPhotoOffer* m_recentPhoto;
    WQChatBubbleGestures* m_bubbleGestures;
    IndexPath m_menuIndexPath;
    WQEmojiDataManager* m_emojiDataManager = nullptr;
    WQChatVoicePlayback* m_voicePlayback;
    WQChatVoiceTranslation* m_voiceTranslation;
    WQChatHistoryPaging* m_paging;
    WQChatMultiSelect* m_multiSelect;
    WQChatLongPressMenu* m_longPressMenu;
    bool m_isFirstLoad = true;
    bool m_isDelayInitChatlistData = false;
    bool m_isReceivedNewMessageInserting = false;
};

/*
 * Runs one chat screen that can be pointed at different conversations during its life. The rows
 * and chat state live in the conversation object, while views, input, table, voice, paging and
 * menus belong to parts; this class makes the parts, connects their signals and hands many calls
 * straight on to them. A change of conversation winds up the old one, sets the new contact and
 * type, then calls configData(), which loads the first page and draft and registers for
 * notifications. From then on new messages, syncs and recalls arrive as notifications and change
 * the rows, until the screen leaves the navigation stack or is destroyed.
 */
#include "WQMT_BaseChatController.h"

#include "ChatConversation.h"
#include "ChatOpeningWarmUp.h"
#include "UIFontCustomFont.h"

#include "AppState.h"
#include "Dispatch.h"
#include "NotificationCenter.h"
#include "RVAccountManager.h"
#include "RVChatCache.h"
#include "RVChatListDBHelper.h"
#include "RVChatListItem.h"
#include "RVChatLoadManager.h"
#include "RVContactItem.h"
#include "RVContactListDBHelper.h"
#include "RVControllerPushHelper.h"
#include "RVMenuCtlView.h"
#include "RVMessageCenterNotifications.h"
#include "RVMessageDBHelper.h"
#include "RVMessageItem.h"
#include "RVScreenRegistry.h"
#include "RichTextTypes.h"
#include "UIKeyboardNavigation.h"
#include "UINavigationController.h"
#include "UINavigationItem.h"
#include "UITableView.h"
#include "UIView.h"
#include "UIViewHUD.h"
#include "UserDefaults.h"
#include "WQBaseMessageCell.h"
#include "WQChatAlert.h"
#include "WQChatBubbleGestures.h"
#include "WQChatHistoryAnchors.h"
#include "WQChatHistoryPaging.h"
#include "WQChatLongPressMenu.h"
#include "WQChatMultiSelect.h"
#include "WQChatNavigationBar.h"
#include "WQChatPartnerActions.h"
#include "WQChatRecentPhotoOffer.h"
#include "WQChatReminderBanner.h"
#include "WQChatVoicePlayback.h"
#include "WQChatVoiceTranslation.h"
#include "WQEmojiDataManager.h"
#include "WQMessageCellGestureManager.h"
#include "WQMessageInputView.h"
#include "WQMessageUtility.h"
#include "WQNameUtility.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QJsonDocument>
#include <QLabel>

#include <algorithm>

// Several parts take pointers to others: the input bar and table need the container, and the
// long-press menu needs the two voice parts and multi-select. C++ initialises members in the order
// the class declares them, not in the order written here, so the declarations have to keep
// providers ahead of users.
WQMT_BaseChatController::WQMT_BaseChatController(QObject* parent)
    : UIViewController(parent), m_conversation(new ChatConversation(this)),
      m_container(new WQMT_ScrollViewController(this, m_conversation)),
      m_inputBar(new WQMT_InputBarController(this, m_conversation, m_container)),
      m_table(new WQMT_TableViewController(this, m_conversation, m_container)),
      m_navigationBar(new WQChatNavigationBar(this, m_conversation, m_container)),
      m_partnerActions(new WQChatPartnerActions(this, m_conversation)),
      m_reminderBanner(new WQChatReminderBanner(this)),
      m_recentPhoto(new WQChatRecentPhotoOffer(this, m_container, m_inputBar)),
      m_bubbleGestures(new WQChatBubbleGestures(this)), m_voicePlayback(new WQChatVoicePlayback(this)),
      m_voiceTranslation(new WQChatVoiceTranslation(this)), m_paging(new WQChatHistoryPaging(this, this)),
      m_multiSelect(new WQChatMultiSelect(this, [this] { m_navigationBar->configNavigationItem(); })),
      m_longPressMenu(new WQChatLongPressMenu(this, m_voicePlayback, m_voiceTranslation, m_multiSelect)) {
    setHidesBottomBarWhenPushed(true);
    // Has to come after the initialisers, since it connects signals of the finished parts.
    connectParts();
}

// Observers and queued work are dropped before anything is deleted, so that no notification or
// delayed call reaches a half-destroyed screen. The voice work stops while the conversation and
// table are still there.
WQMT_BaseChatController::~WQMT_BaseChatController() {
    NotificationCenter::defaultCenter().removeObserver(this);
    dispatch::cancelAll(this);
    stopVoiceWork();
    delete m_longPressMenu;
    WQMessageCellGestureManager& gestures = WQMessageCellGestureManager::sharedManager();
    // The gesture manager is shared between chat screens, and another one may have taken it over.
    // The delegate is cleared just when it is still this screen's, and before that object is
    // deleted.
    if (gestures.delegate() == m_bubbleGestures) {
        gestures.setDelegate(nullptr);
    }
    delete m_bubbleGestures;
    // The parts go while the views they follow are still there, the last built first.
    delete m_table;
    delete m_inputBar;
    delete m_container;
}

// Every part talks to the conversation; what one part asks of another comes here and is
// handed on.
void WQMT_BaseChatController::connectParts() {
    // The conversation may ask for its first page before the views are loaded. Without a table
    // initMessageData() could not reload it; viewDidLoad() loads the page later through
    // configData().
    connect(m_conversation, &ChatConversation::firstPageNeeded, this, [this] {
        if (messageTableView()) {
            initMessageData();
        }
    });
    connect(m_container, &WQMT_ScrollViewController::moreMenuItemTapped, m_inputBar,
            &WQMT_InputBarController::didClickMoreMenuFunctionItem);
    // The flag is passed on inverted: a panel shown calls readNewestPhoto(false), a panel closed
    // calls readNewestPhoto(true).
    connect(m_inputBar, &WQMT_InputBarController::morePanelShown, m_recentPhoto,
            [this](bool shown) { m_recentPhoto->readNewestPhoto(!shown); });
    connect(m_inputBar, &WQMT_InputBarController::morePanelItemChosen, m_recentPhoto,
            &WQChatRecentPhotoOffer::hide);
    connect(m_container, &WQMT_ScrollViewController::voiceRecordingCancelled, m_inputBar,
            &WQMT_InputBarController::didCancelRecordingVoice);
    connect(m_container, &WQMT_ScrollViewController::editButtonTapped, this,
            &WQMT_BaseChatController::scrollViewEditMenuViewClick);
    connect(m_container, &WQMT_ScrollViewController::olderMessagesWanted, this,
            &WQMT_BaseChatController::freshMoreMessages);
    connect(m_container, &WQMT_ScrollViewController::visibleRowsSettled, m_voiceTranslation,
            &WQChatVoiceTranslation::calcuteCurrentUnReadTopAudioCell);
    connect(m_inputBar, &WQMT_InputBarController::bottomWanted, m_table,
            &WQMT_TableViewController::scrollToBottomAnimated);
    connect(m_inputBar, &WQMT_InputBarController::recentEmojiShown, this,
            &WQMT_BaseChatController::inputBarClickResentEmojiShow);
    connect(m_table, &WQMT_TableViewController::inputResetWanted, m_inputBar,
            &WQMT_InputBarController::resetInputView);
    connect(m_table, &WQMT_TableViewController::pulledPastEnd, m_inputBar,
            [this] { m_inputBar->setIsShouldScrollWithDelegateMethod(true); });
    connect(m_table, &WQMT_TableViewController::chatlistRowSelected, this,
            &WQMT_BaseChatController::didSelectChatlist);
    connect(m_navigationBar, &WQChatNavigationBar::cancelTapped, this,
            &WQMT_BaseChatController::onCancelBtnClick);
    connect(m_navigationBar, &WQChatNavigationBar::callTapped, m_partnerActions, &WQChatPartnerActions::call);
    connect(m_navigationBar, &WQChatNavigationBar::detailTapped, this,
            &WQMT_BaseChatController::didClickPersonDetailBtn);
    // The table part gets a callback, so it can have voice rows set up without knowing the
    // playback part.
    m_table->setVoiceCellConfigurer([this](WQBaseMessageCell* cell, const Message& message) {
        m_voicePlayback->configVoiceCell(cell, message);
    });
}

// The views exist once the parts have built them: the tables and the bar get the parts that
// answer them. The panels, made later, are wired as they are made.
void WQMT_BaseChatController::wireViews() {
    // The message table and the chat list share one delegate and data source, so m_table has to
    // tell from the table it is given which list is meant.
    for (UITableView* table : {m_container->messageTableView(), m_container->chatlistTableView()}) {
        table->setDelegate(m_table);
        table->setDataSource(m_table);
    }
    m_container->tableViewContainer()->setDelegate(m_container);
    if (WQMessageInputView* bar = m_container->messageInputView()) {
        bar->setDelegate(m_inputBar);
    }
}

// A reference to the conversation's own list, not a copy: what it shows changes as rows come and
// go. historyRows() gives a copy taken under the lock.
const WQMT_BaseChatController::MessageList& WQMT_BaseChatController::messageArray() const {
    return m_conversation->rows();
}

const std::shared_ptr<RVContactItem>& WQMT_BaseChatController::currentChatUser() const {
    return m_conversation->chatUser();
}

qint64 WQMT_BaseChatController::currentChatType() const {
    return m_conversation->chatType();
}

void WQMT_BaseChatController::registerScreen() {
    RVScreenRegistry::registerScreen(
        kScreenName, [](const QString&) -> UIViewController* { return new WQMT_BaseChatController; }, false);
    // What the first chat opened loads is loaded while the first screen is looked at.
    dispatch::afterFirstFrame([] { ChatOpeningWarmUp::start(); });
}

// ---- Pointing the screen at a conversation ----

void WQMT_BaseChatController::configCurrentChatViewController(const RVContactItem& contact, int chatType) {
    // Before viewDidLoad() there are no views to fill, so this just stores the contact and type
    // and reads the first page ahead. viewDidLoad() then calls configData() with them in place.
    if (m_isFirstLoad) {
        m_inputBar->setIsShowVoiceDefalut(false);
        m_conversation->setChatUser(std::make_shared<RVContactItem>(contact));
        m_conversation->setChatType(chatType);
        m_paging->readFirstPageAhead(m_conversation->chatId());
        return;
    }
    // The draft, the read report and the viewed marks made in here go to the conversation as it
    // stands. Setting the new contact first would mix the old chat's text and state with the new
    // one.
    removeOldState();
    removeOldData();
    if (m_emojiDataManager) {
        m_emojiDataManager->updateRecentEmoji();
    }
    m_conversation->setChatUser(std::make_shared<RVContactItem>(contact));
    m_conversation->setChatType(chatType);
    configData();
    // Reports up to the rows shown, so it has to wait until configData() has put the new
    // conversation's rows in.
    conversation()->reportReadUpToRows();
}

void WQMT_BaseChatController::viewDidLoad() {
    UIViewController::viewDidLoad();
    m_container->viewDidLoad();
    // Comes after the container has built its views and before the input and table parts load, so
    // those find their delegates in place.
    wireViews();
    m_inputBar->viewDidLoad();
    m_table->viewDidLoad();
    // From here on, configCurrentChatViewController() winds up the old conversation and loads the
    // new one itself.
    m_isFirstLoad = false;
    // Set before configData(), which skips the more menu's data while this pointer is null.
    m_emojiDataManager = &WQEmojiDataManager::sharedEmojiManager();
    configData();
    conversation()->reportReadUpToRows();
    QPointer<WQMT_BaseChatController> weak(this);
    // The groups come through a callback, so the screen is held weakly in case it has gone by
    // then.
    m_emojiDataManager->emojiGroupDataByUserID(QString::number(RVAccountManager::currentUid()),
                                               currentChatType(), [weak](const auto& groups) {
                                                   if (weak) {
                                                       weak->m_inputBar->configEmojiGroups(groups);
                                                   }
                                               });
}

// Shared by the first load and by each change of conversation, so every step in it has to bear
// being run again.
void WQMT_BaseChatController::configData() {
    m_navigationBar->configNavigationItem();
    if (m_emojiDataManager) {
        m_emojiDataManager->configMoreMenuViewDataSource(currentChatType(), false);
        // The panel is made on demand. One that already exists still holds the former chat's items
        // and takes the new ones here.
        if (WQMoreMenuView* more = m_container->moreMenuViewIfMade()) {
            more->setDataSource(m_emojiDataManager->moreMenuDataSource());
        }
    }
    initMessageData();
    initChatlistData();

    // An empty draft needs no step of its own: on a change of conversation removeOldState() has
    // already cleared the field.
    if (const QString draft = conversation()->storedDraft(); !draft.isEmpty()) {
        setInputText(draft);
    }
    WQMessageCellGestureManager& gestures = WQMessageCellGestureManager::sharedManager();
    // The manager is shared, so both its delegate and its chat user have to be set for each
    // conversation.
    gestures.setDelegate(m_bubbleGestures);
    gestures.setChatUser(currentChatUser());
    // Puts back the observers that removeOldData() took away when the conversation changed.
    registerNotificationCenter();
    if (currentChatType() == 1) {
        m_table->startRecordReadAction();
    }
    m_inputBar->didTextViewRemoveReplyMessageState();
    m_inputBar->refreshInputMenuViewStatus();
}

// Sets the container's flags before the rows change, fills the conversation from the first page,
// then reloads and scrolls. Scrolling before the reload would go by the former rows.
void WQMT_BaseChatController::initMessageData() {
    m_container->setIsFirstLoadData(true);
    m_container->setIsShouldRunToBottom(true);
    m_container->setNoRunBottomMessageNumber(0);
    const RVMessagePage page = m_paging->startConversation(m_inputBar->currentUserID());
    conversation()->startFromStore(MessageList(page.messages.begin(), page.messages.end()));
    messageTableView()->reloadData();
    m_table->scrollToBottomAnimated(false);
}

void WQMT_BaseChatController::initChatlistData() {
    if (!m_container->allowsChatlistDisplay()) {
        return;
    }
    // Cleared before the button is checked, so that a closed chat list does not hold back the next
    // delayed refresh.
    m_isDelayInitChatlistData = false;
    if (!m_container->mSlidingBtn() || !m_container->mSlidingBtn()->isChecked()) {
        return;
    }
    // Read on the calling thread; the container's list and its table are changed together on the
    // main thread, so the table does not see one without the other.
    const RVChatList rows = RVChatListDBHelper::selectChatList();
    QPointer<WQMT_BaseChatController> weak(this);
    dispatch::onMain([weak, rows] {
        if (weak) {
            weak->m_container->setChatlistArray(
                QList<std::shared_ptr<RVChatListItem>>(rows.begin(), rows.end()));
            weak->m_container->chatlistTableView()->reloadData();
        }
    });
}

// Gathers bursts into one load: the first call sets the flag and starts the delay, and calls made
// while the flag is set return at once. Ten messages for other chats within the delay lead to one
// read of the chat list. The flag is tested on the main thread, so two calls cannot both find it
// clear.
void WQMT_BaseChatController::delayInitChatlistData() {
    QPointer<WQMT_BaseChatController> weak(this);
    dispatch::onMain([weak] {
        if (!weak || weak->m_isDelayInitChatlistData) {
            return;
        }
        weak->m_isDelayInitChatlistData = true;
        dispatch::mainAfter(
            kChatlistDelay,
            [weak] {
                if (weak) {
                    weak->initChatlistData();
                }
            },
            weak);
    });
}

void WQMT_BaseChatController::didSelectChatlist(const IndexPath& indexPath) {
    // A tap is ignored while receivedNewMessageNoti() is putting a message in, as changing the
    // conversation then would swap the rows underneath it.
    if (m_isReceivedNewMessageInserting) {
        return;
    }
    // An index outside the list gives a null row, which leads to a null contact and the return
    // below. The lookup comes before the clean-up, so a failed one leaves the present chat
    // untouched.
    const std::shared_ptr<RVChatListItem> row = m_container->chatlistArray().value(indexPath.row);
    const std::shared_ptr<RVContactItem> contact =
        row ? RVContactListDBHelper::selectContactWithGroupId(row->groupId, row->contactId) : nullptr;
    // A row whose contact is unknown would open a chat with nobody.
    if (!contact) {
        return;
    }
    removeOldState();
    removeOldData();
    m_conversation->setChatUser(contact);
    m_conversation->setChatType(1);
    configData();
    // row is a shared pointer of its own, so it stays valid even though configData() may have the
    // chat list replaced.
    if (row->unReadCount != 0) {
        conversation()->reportReadUpToRows();
    }
}

// Winds up the conversation being left, while its contact and rows are still set: ends editing and
// voice work, hides the banner, saves the draft, and reports and marks what was read.
void WQMT_BaseChatController::removeOldState() {
    if (QWidget* bar = m_container->editBottomMenuView()) {
        bar->hide();
    }
    m_container->setIsEditingState(false);
    stopVoiceWork();
    m_reminderBanner->hideChatReminderView();
    m_container->hideNoMsgLabel();
    // Saves the text and clears the field at once, so the next conversation starts with an empty
    // input.
    saveDraftMessage(true, false);
    conversation()->reportReadUpToRows();
    conversation()->markAllViewed();
}

// Gets the parts ready for another conversation. Stopping the voice work again after
// removeOldState() does no harm, as the speech-to-text queue is already gone. Without observers,
// no message can arrive between the two conversations; configData() registers them again.
void WQMT_BaseChatController::removeOldData() {
    stopVoiceWork();
    m_table->configCouldPullDown(true);
    m_inputBar->resetInputView();
    NotificationCenter::defaultCenter().removeObserver(this);
}

// ---- Drafts ----

QString WQMT_BaseChatController::inputText() const {
    // Gives an empty string while the bar or its text view does not exist.
    WQMessageInputView* bar = m_container->messageInputView();
    return bar && bar->inputTextView() ? bar->inputTextView()->toPlainText() : QString();
}

// The bar takes the text's height and send state as after typing.
void WQMT_BaseChatController::setInputText(const QString& text) {
    WQMessageInputView* bar = m_container->messageInputView();
    if (!bar || !bar->inputTextView()) {
        return;
    }
    bar->inputTextView()->setAttributedText(RichAttributedString(
        text, {{TextAttribute::kFont, UIFontCustomFont::systemFontOfSize(WQMessageInputView::kFontSize)}}));
    bar->textViewDidChange();
}

// isBackGround matters just together with clearInput: then the field is emptied from the save's
// callback instead of right after the call. So (true, false) on a change of conversation clears at
// once, while (false, true) on leaving the screen saves like (false, false) and keeps the text.
void WQMT_BaseChatController::saveDraftMessage(bool clearInput, bool isBackGround) {
    const bool voiceMode = m_container->textViewInputViewType() == 4;
    if (clearInput && isBackGround) {
        QPointer<WQMT_BaseChatController> weak(this);
        conversation()->saveDraft(inputText(), voiceMode, [weak] {
            if (weak) {
                weak->setInputText(QString());
            }
        });
        return;
    }
    conversation()->saveDraft(inputText(), voiceMode);
    if (clearInput) {
        setInputText(QString());
    }
}

void WQMT_BaseChatController::updateChatlistLastMessage(const QString& text) {
    // Writes the text it is given rather than the one in the field, with the same voice-mode test
    // as saveDraftMessage().
    conversation()->writeDraftNow(text, m_container->textViewInputViewType() == 4);
}

// ---- Notifications ----

void WQMT_BaseChatController::registerNotificationCenter() {
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // Makes the method repeatable: without this, a second call would leave two observers and
    // handle each notification twice.
    center.removeObserver(this);
    m_inputBar->addForeBackgroundChangeNoti();
    center.addObserver(RVMessageCenterDidReceivedMessageNoti, this, [this](const Notification& note) {
        // value() gives a null pointer when the notification carries another type; the handler
        // returns on null.
        receivedNewMessageNoti(note.object.value<std::shared_ptr<RVMessageItem>>());
    });
    center.addObserver(WQNotificationRevokeMessage, this, [this](const Notification& note) {
        revokeMsg(note.object.value<std::shared_ptr<RVMessageItem>>());
    });
    center.addObserver(RVMessageCenterSyncChatlistDataFinishNoti, this, [this](const Notification& note) {
        syncChatlistFinish(note.object.value<RVMessageItemList>());
    });
    // Going to the background usually posts both of these, so the handler can run twice in a row
    // and its steps have to bear repeating.
    for (const QString& name :
         {AppState::DidEnterBackgroundNotification, AppState::WillResignActiveNotification}) {
        center.addObserver(name, this, [this](const Notification&) { didEnterBackgroundAndReadMessage(); });
    }
    center.addObserver(AppState::WillTerminateNotification, this,
                       [this](const Notification&) { applicationWillTerminate(); });
    center.addObserver(QStringLiteral("kWQFinishDownloadToReloadDataNotification"), this,
                       [this](const Notification&) { m_table->reloadMyTabel(); });
    center.addObserver(RVChatCache::kTextsMeasuredNotification, this,
                       [this](const Notification&) { m_table->textsMeasured(); });
    center.addObserver(RVMessageCenterDidMessageReadNotification, this,
                       [this](const Notification&) { m_navigationBar->didMessageUnReadCountChanged(); });
    center.addObserver(WQNotificationVoiceDownloadFinish, this, [this](const Notification& note) {
        m_voicePlayback->updateTheVoice(note.object.value<std::shared_ptr<RVMessageItem>>());
    });
    center.addObserver(WQNotificationVoiceDownloadStopped, this, [this](const Notification& note) {
        m_voicePlayback->voiceDownloadStopped(note.object.value<std::shared_ptr<RVMessageItem>>(),
                                              note.userInfo.value(kVoiceDownloadStoppedCodeKey).toInt());
    });
}

void WQMT_BaseChatController::receivedNewMessageNoti(const Message& message) {
    if (!message) {
        return;
    }
    // Done ahead of the chat check, since a message for another chat changes the unread count as
    // well.
    m_navigationBar->didMessageUnReadCountChanged();
    // Despite its name, currentUserID() is compared with chat ids here, and historyChatId()
    // returns it as one.
    if (message->chatId == m_inputBar->currentUserID()) {
        m_isReceivedNewMessageInserting = true;
        // A message can already be among the rows, for example from a sync; adding it again would
        // show it twice.
        if (!conversation()->contains(message)) {
            m_table->configCouldPullDown(true);
            m_conversation->append(message, false);
        }
        m_isReceivedNewMessageInserting = false;
        return;
    }
    // A message for another chat does not touch the rows. It asks for a gathered refresh of the
    // chat list and, if a reminder text comes out, shows the banner with its sender.
    delayInitChatlistData();
    const std::shared_ptr<RVContactItem> sender =
        RVContactListDBHelper::selectContactWithGroupId(message->chatId, message->fromId);
    const QString name = WQNameUtility::selectCompanyListNameShow(sender.get());
    const WQReminderText reminder = WQMessageUtility::getChatReminderMessage(*message, name);
    if (!reminder.text.isEmpty()) {
        m_reminderBanner->setChatReminderUser(sender);
        m_reminderBanner->showChatReminderView(reminder.text);
    }
}

// Catches up after a sync. With rows on screen, it reads from the database what is newer than an
// anchor taken from them; with none there is no anchor, so it uses the synced messages that came
// with the notification.
void WQMT_BaseChatController::syncChatlistFinish(const MessageList& stored) {
    m_navigationBar->didMessageUnReadCountChanged();
    if (!messageArray().isEmpty()) {
        const qint64 anchor = WQChatHistoryAnchors::syncAnchorMsgid(messageArray());
        const RVMessageList newer =
            RVMessageDBHelper::selectMessagesBiggerThanMsgid(anchor, m_inputBar->currentUserID());
        if (!newer.empty()) {
            // The result goes in reversed: 9, 8, 7 from the database is appended as 7, 8, 9.
            conversation()->appendSynced(MessageList(newer.rbegin(), newer.rend()));
        }
    } else {
        MessageList mine;
        for (const Message& message : stored) {
            // The sync covers other chats too, so the messages of this one are picked out and keep
            // their order.
            if (message && message->chatId == m_inputBar->currentUserID()) {
                mine.append(message);
            }
        }
        if (!mine.isEmpty()) {
            conversation()->appendSynced(mine);
        }
    }
    // Runs whether or not this chat gained rows, as the sync may have changed other chats in the
    // list.
    initChatlistData();
}

void WQMT_BaseChatController::revokeMsg(const Message& note) {
    conversation()->applyRecallNotice(note);
}

void WQMT_BaseChatController::didEnterBackgroundAndReadMessage() {
    // Playback stops even when another screen covers this one; the read reports below need this
    // screen on top, since rows behind another screen may not have been seen.
    m_voicePlayback->stopAudio();
    UINavigationController* navigation = navigationController();
    if (navigation && navigation->topViewController() == this) {
        conversation()->reportReadUpToRows();
        conversation()->markAllViewed();
    }
}

void WQMT_BaseChatController::applicationWillTerminate() {
    conversation()->reportReadNow();
    // Keeps the text in the field, as the app is closing and no other conversation follows.
    saveDraftMessage(false, false);
}

// ---- History paging ----

void WQMT_BaseChatController::freshMoreMessages() {
    m_paging->freshMoreMessages();
}

void WQMT_BaseChatController::freshMorePersonalMessage() {
    m_paging->freshMorePersonalMessage();
}

bool WQMT_BaseChatController::isPersonMessageFreshed() const {
    return m_paging->isPersonMessageFreshed();
}

qint64 WQMT_BaseChatController::historyChatId() const {
    return m_inputBar->currentUserID();
}

// For paging, chat type 2 is the group; taps in the chat list set type 1.
bool WQMT_BaseChatController::historyIsGroup() const {
    return currentChatType() == 2;
}

WQMT_BaseChatController::MessageList WQMT_BaseChatController::historyRows() const {
    // The copy is made before the lock is released, so the caller can work on it while rows are
    // changed elsewhere.
    std::lock_guard lock(conversation()->rowsLock());
    return messageArray();
}

void WQMT_BaseChatController::historyReplaceRows(
    const std::function<MessageList(const MessageList& now)>& make) {
    // Reading the rows, making the new list and setting it happen under one lock, so a row added
    // in between cannot be lost. make runs with the lock held and so must not wait for another
    // thread that needs it.
    std::lock_guard lock(conversation()->rowsLock());
    conversation()->setRows(make(messageArray()));
}

bool WQMT_BaseChatController::historyStoreDry() const {
    return conversation()->storeDry();
}

void WQMT_BaseChatController::setHistoryStoreDry() {
    conversation()->setStoreDry(true);
}

void WQMT_BaseChatController::historyStoredMessagesLoaded(qint64 count) {
    // Adds to the running total: with 20 loaded, a page of 15 makes it 35.
    conversation()->setLoadedCount(conversation()->loadedCount() + count);
}

void WQMT_BaseChatController::historyPageShown(bool scrollToBottom) {
    m_container->getMoreMsgDoneWithNeedRemeberContentOffset(scrollToBottom);
}

void WQMT_BaseChatController::historyLoadEnded() {
    m_container->hideFreshView();
}

void WQMT_BaseChatController::historyReachedStart() {
    // Turns off pulling for older messages. It comes back when removeOldData() runs for another
    // conversation, or when a new message is added to this one.
    m_table->configCouldPullDown(false);
    m_container->getMoreMsgDoneWithNeedRemeberContentOffset(false);
    m_container->showNoMsgLabel();
}

// ---- Sending ----

void WQMT_BaseChatController::cellGetureClickResendMessage(const Message& message) {
    // A deleted file is the one result the person is told about, as the message cannot be sent
    // again without it.
    if (conversation()->resend(message) == ChatConversation::ResendResult::FileDeleted) {
        WQChatAlert::show(this, kFileDeleted, {{WQChatAlert::kConfirm, {}}});
    }
}

void WQMT_BaseChatController::cellGetureClickCancelMessage(const Message& message) {
    conversation()->cancel(message);
}

// ---- Bubble gestures ----

void WQMT_BaseChatController::cellGestureResetInputStatus() {
    m_inputBar->resetInputView();
}

bool WQMT_BaseChatController::isTranslating() const {
    return m_voiceTranslation->isTranslating();
}

// ---- Voice ----

void WQMT_BaseChatController::stopVoiceWork() {
    m_voicePlayback->stopAudio();
    m_voiceTranslation->clearManager();
}

void WQMT_BaseChatController::cellGesturePlayVoiceOfMessageCell(WQBaseMessageCell* cell) {
    m_voicePlayback->cellGesturePlayVoiceOfMessageCell(cell);
}

void WQMT_BaseChatController::operationChangeVoicePlayType() {
    WQChatVoicePlayback::operationChangeVoicePlayType(view());
}

void WQMT_BaseChatController::operationTranslateVoice() {
    m_voiceTranslation->operationTranslateVoice();
}

void WQMT_BaseChatController::beginTranslateVoiceWithMessage(const Message& message) {
    m_voiceTranslation->beginTranslateVoiceWithMessage(message);
}

void WQMT_BaseChatController::messageCellDidClickTranslateAudioMessage(const Message& message) {
    // The 转文字 button goes once pressed; pressed from the keyboard, its focus stays with the
    // message's row rather than going nowhere.
    const int row = message ? conversation()->indexOfGuid(message->guid) : -1;
    // A message that is not among the rows, or whose row has no cell, leaves this null and the
    // focus where it is.
    QWidget* cell = row >= 0 ? messageTableView()->cellForRowAtIndexPath(IndexPath::forRow(row, 0)) : nullptr;
    QWidget* focused = QApplication::focusWidget();
    // Just a focus inside the cell is moved, not one on the cell itself or elsewhere. This has to
    // happen before the conversion starts, while the focused button is still there.
    if (cell && focused && focused != cell && cell->isAncestorOf(focused)) {
        UIKeyboardNavigation::shared().focus({cell, -1});
    }
    beginTranslateVoiceWithMessage(message);
    // A conversion now running hides the offer that was just pressed.
    m_voiceTranslation->calcuteCurrentUnReadTopAudioCell();
}

void WQMT_BaseChatController::messageCellDidRetryTranslate(const Message& message) {
    (void)message; // the row of the tapped bubble is the one converted again
    // A selection outside the rows gives a null message, on which the call returns without doing
    // anything.
    beginTranslateVoiceWithMessage(messageArray().value(menuControllerSelectedIndexPath().row));
    m_voiceTranslation->calcuteCurrentUnReadTopAudioCell();
}

void WQMT_BaseChatController::inputBarClickResentEmojiShow(bool show) {
    // Acts on showing, not on hiding: the recent emoji are refreshed, and the delete button is
    // shown when the field has text to delete.
    if (show && m_emojiDataManager) {
        m_emojiDataManager->updateRecentEmoji();
        if (WQEmojiMenuView* keyboard = m_container->emojiMenuViewIfMade()) {
            keyboard->configEmojiDeleteBtnShow(!inputText().isEmpty());
        }
    }
}

// ---- Life cycle ----

bool WQMT_BaseChatController::isInNavigationStack() const {
    // Looks first in the navigation controller of the screen now displayed, then in its own. With
    // neither, the answer is false and the callers treat the conversation as left.
    UIViewController* shown = RVControllerPushHelper::getCurrentDisplayCtl();
    UINavigationController* navigation = shown ? shown->navigationController() : nullptr;
    if (!navigation) {
        navigation = navigationController();
    }
    return navigation && navigation->viewControllers().contains(const_cast<WQMT_BaseChatController*>(this));
}

void WQMT_BaseChatController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    m_container->viewWillAppear();
    m_inputBar->viewWillAppear();
    // A recording flag left from before the screen was covered would otherwise still count on
    // return.
    m_container->setIsRecordingVoice(false);
}

void WQMT_BaseChatController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    m_container->viewDidAppear();
    m_recentPhoto->create();
    m_inputBar->viewDidAppear();
    m_table->viewDidAppear();
    m_table->startRecordReadAction();
    if (m_navigationBar->isNavigationControllerBarsChanged() && currentChatType() == 1 && currentChatUser()) {
        m_navigationBar->configWorkRedPointNav(WQNameUtility::selectNameShow(currentChatUser().get()));
    }
    WQMessageCellGestureManager& gestures = WQMessageCellGestureManager::sharedManager();
    // Another chat screen may have taken the shared manager while this one was covered, so its
    // delegate and chat user are taken back together.
    if (gestures.delegate() != m_bubbleGestures) {
        gestures.setDelegate(m_bubbleGestures);
        gestures.setChatUser(currentChatUser());
    }
    QPointer<WQMT_BaseChatController> weak(this);
    // Put off to a later turn of the main loop, because the choice depends on the table's visible
    // cells and their places.
    dispatch::mainAsync([weak] {
        if (weak) {
            weak->m_voiceTranslation->calcuteCurrentUnReadTopAudioCell();
        }
    });
}

void WQMT_BaseChatController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    m_container->viewWillDisappear();
    m_inputBar->viewWillDisappear();
    // A screen pushed on top leaves this one in the stack, and its text simply stays in the field.
    // The draft is saved here just when the screen is being left.
    if (!isInNavigationStack()) {
        saveDraftMessage(false, true);
    }
}

void WQMT_BaseChatController::viewDidDisappear(bool animated) {
    UIViewController::viewDidDisappear(animated);
    m_container->viewDidDisappear();
    m_table->viewDidDisappear();
    // Reads are reported even when the screen is merely covered; the full clean-up waits until it
    // is out of the navigation stack.
    conversation()->reportReadUpToRows();
    if (!isInNavigationStack()) {
        leaveConversation();
    }
}

void WQMT_BaseChatController::viewDidLayoutSubviews() {
    UIViewController::viewDidLayoutSubviews();
    m_container->viewDidLayoutSubviews();
    m_inputBar->viewDidLayoutSubviews();
    m_table->viewDidLayoutSubviews();
}

// Ends the conversation without destroying the screen object, which may live on for a while. With
// observers and queued work gone, later messages no longer reach its rows.
void WQMT_BaseChatController::leaveConversation() {
    NotificationCenter::defaultCenter().removeObserver(this);
    dispatch::cancelAll(this);
    stopVoiceWork();
    conversation()->markAllViewed();
}

// ---- Navigation bar ----

void WQMT_BaseChatController::didClickPersonDetailBtn() {
    m_inputBar->resetInputView();
    // The read state is settled before the details screen covers the chat.
    conversation()->reportReadUpToRows();
    conversation()->markAllViewed();
    m_partnerActions->showDetails();
}

// ---- Long-press menu and multi-select ----

void WQMT_BaseChatController::cellGestureLongPressCell(WQBaseMessageCell* cell, const QRectF& rect) {
    m_longPressMenu->cellGestureLongPressCell(cell, rect);
}

RVMenuCtlView* WQMT_BaseChatController::menuCtlView() const {
    return m_longPressMenu->menuCtlView();
}

void WQMT_BaseChatController::operationCopy() {
    m_longPressMenu->operationCopy();
}

void WQMT_BaseChatController::operationForward() {
    m_longPressMenu->operationForward();
}

void WQMT_BaseChatController::operationRevoke() {
    m_longPressMenu->operationRevoke();
}

void WQMT_BaseChatController::operationMore() {
    // Goes to the multi-select part, unlike copy, forward and recall above, which the long-press
    // menu part answers.
    m_multiSelect->operationMore();
}

void WQMT_BaseChatController::scrollViewEditMenuViewClick(QWidget* button) {
    // Reached through the container's editButtonTapped signal, which passes the button along so
    // that multi-select can tell which one was pressed.
    m_multiSelect->scrollViewEditMenuViewClick(button);
}

void WQMT_BaseChatController::editForwardBtnClick() {
    m_multiSelect->editForwardBtnClick();
}

void WQMT_BaseChatController::editDeleteBtnClick() {
    m_multiSelect->editDeleteBtnClick();
}

void WQMT_BaseChatController::alertClickDeleteMessage() {
    m_multiSelect->alertClickDeleteMessage();
}

void WQMT_BaseChatController::onCancelBtnClick() {
    // Reached from the navigation bar's cancelTapped signal; multi-select calls back to have the
    // navigation item set up again.
    m_multiSelect->onCancelBtnClick();
}

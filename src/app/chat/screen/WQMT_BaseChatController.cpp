#include "WQMT_BaseChatController.h"

#include "ChatConversation.h"

#include "AppState.h"
#include "Clock.h"
#include "ConstraintMaker.h"
#include "DeviceProfile.h"
#include "Dispatch.h"
#include "NotificationCenter.h"
#include "PhotoLibrary.h"
#include "RVAccountManager.h"
#include "RVAudioPlayer.h"
#include "RVButton.h"
#include "RVChatCache.h"
#include "RVChatListDBHelper.h"
#include "RVChatListItem.h"
#include "RVChatLoadManager.h"
#include "RVContactItem.h"
#include "RVContactListDBHelper.h"
#include "RVControllerPushHelper.h"
#include "RVForwardMessageScreen.h"
#include "RVMenuCtlView.h"
#include "RVMessageCenterNotifications.h"
#include "RVMessageDBHelper.h"
#include "RVMessageFactory.h"
#include "RVMessageItem.h"
#include "RVScreenRegistry.h"
#include "RVUdpNetwork.h"
#include "RichTextTypes.h"
#include "UIAccessibility.h"
#include "UIAlertAction.h"
#include "UIAlertController.h"
#include "UIBarButtonItem.h"
#include "UIColorXXKit.h"
#include "UINavigationController.h"
#include "UINavigationItem.h"
#include "UITableView.h"
#include "UIView.h"
#include "UIViewHUD.h"
#include "UserDefaults.h"
#include "UserSession.h"
#include "WQBaseMessageCell.h"
#include "WQChatAlert.h"
#include "WQChatDraftRow.h"
#include "WQChatHistoryAnchors.h"
#include "WQChatHistoryPaging.h"
#include "WQChatLongPressMenu.h"
#include "WQChatMultiSelect.h"
#include "WQChatVoicePlayback.h"
#include "WQChatVoiceTranslation.h"
#include "WQEmojiDataManager.h"
#include "WQMessageCellGestureManager.h"
#include "WQMessageInputView.h"
#include "WQMessageUtility.h"
#include "WQNameUtility.h"
#include "WQSendMessageManager.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QJsonDocument>
#include <QLabel>

#include <algorithm>

namespace {

QFont systemFont(double size) {
    QFont font;
    font.setPixelSize(int(size));
    return font;
}

} // namespace

WQMT_BaseChatController::WQMT_BaseChatController(QObject* parent)
    : WQMT_TableViewController(parent), m_voicePlayback(new WQChatVoicePlayback(this)),
      m_voiceTranslation(new WQChatVoiceTranslation(this)), m_paging(new WQChatHistoryPaging(this, this)),
      m_multiSelect(new WQChatMultiSelect(this, [this] { configNavigationItem(); })),
      m_longPressMenu(new WQChatLongPressMenu(this, m_voicePlayback, m_voiceTranslation, m_multiSelect)) {
    setHidesBottomBarWhenPushed(true);
    connect(conversation(), &ChatConversation::firstPageNeeded, this, [this] {
        if (messageTableView()) {
            initMessageData();
        }
    });
}

WQMT_BaseChatController::~WQMT_BaseChatController() {
    NotificationCenter::defaultCenter().removeObserver(this);
    dispatch::cancelAll(this);
    stopVoiceWork();
    delete m_longPressMenu;
}

void WQMT_BaseChatController::registerScreen() {
    RVScreenRegistry::registerScreen(
        kScreenName, [](const QString&) -> UIViewController* { return new WQMT_BaseChatController; }, false);
}

// ---- Pointing the screen at a conversation ----

void WQMT_BaseChatController::configCurrentChatViewController(const RVContactItem& contact, int chatType) {
    if (m_isFirstLoad) {
        setIsShowVoiceDefalut(false);
        setChatUser(std::make_shared<RVContactItem>(contact));
        setChatType(chatType);
        return;
    }
    removeOldState();
    removeOldData();
    if (m_emojiDataManager) {
        m_emojiDataManager->updateRecentEmoji();
    }
    setChatUser(std::make_shared<RVContactItem>(contact));
    setChatType(chatType);
    configData();
    conversation()->reportReadUpToRows();
}

void WQMT_BaseChatController::viewDidLoad() {
    WQMT_TableViewController::viewDidLoad();
    m_isFirstLoad = false;
    m_isShouldShowATSliderView = true;
    setMt_InputBarControllerDelegate(this);
    setMt_TableViewControllerDelegate(this);
    setMt_ScrollVCViewDelegate(this);
    m_emojiDataManager = &WQEmojiDataManager::sharedEmojiManager();
    configData();
    conversation()->reportReadUpToRows();
    QPointer<WQMT_BaseChatController> weak(this);
    m_emojiDataManager->emojiGroupDataByUserID(QString::number(RVAccountManager::currentUid()),
                                               currentChatType(), [weak](const auto& groups) {
                                                   if (weak) {
                                                       weak->configEmojiGroups(groups);
                                                   }
                                               });
    configMenuCtlItems();
}

void WQMT_BaseChatController::configData() {
    configNavigationItem();
    configChatBackgroundSkin();
    if (m_emojiDataManager) {
        m_emojiDataManager->configMoreMenuViewDataSource(currentChatType(), false);
        if (moreMenuView()) {
            moreMenuView()->setDataSource(m_emojiDataManager->moreMenuDataSource());
        }
    }
    atRemindViewArray().clear();
    initMessageData();
    initChatlistData();

    if (const QString draft = conversation()->storedDraft(); !draft.isEmpty()) {
        setInputText(draft);
    }
    WQMessageCellGestureManager& gestures = WQMessageCellGestureManager::sharedManager();
    gestures.setDelegate(this);
    gestures.setChatUser(currentChatUser());
    registerNotificationCenter();
    if (currentChatType() == 1) {
        startRecordReadAction();
    }
    didTextViewRemoveReplyMessageState();
    refreshInputMenuViewStatus();
}

void WQMT_BaseChatController::initMessageData() {
    setIsFirstLoadData(true);
    setIsShouldRunToBottom(true);
    setNoRunBottomMessageNumber(0);
    const RVMessagePage page = m_paging->startConversation(currentUserID());
    conversation()->startFromStore(MessageList(page.messages.begin(), page.messages.end()));
    messageTableView()->reloadData();
    scrollToBottomAnimated(false);
}

void WQMT_BaseChatController::initChatlistData() {
    if (!allowsChatlistDisplay()) {
        return;
    }
    m_isDelayInitChatlistData = false;
    if (!mSlidingBtn() || !mSlidingBtn()->isChecked()) {
        return;
    }
    const RVChatList rows = RVChatListDBHelper::selectChatList();
    QPointer<WQMT_BaseChatController> weak(this);
    dispatch::onMain([weak, rows] {
        if (weak) {
            weak->setChatlistArray(QList<std::shared_ptr<RVChatListItem>>(rows.begin(), rows.end()));
            weak->chatlistTableView()->reloadData();
        }
    });
}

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
    if (m_isReceivedNewMessageInserting) {
        return;
    }
    const std::shared_ptr<RVChatListItem> row = chatlistArray().value(indexPath.row);
    const std::shared_ptr<RVContactItem> contact =
        row ? RVContactListDBHelper::selectContactWithGroupId(row->groupId, row->contactId) : nullptr;
    // A row whose contact is unknown would open a chat with nobody.
    if (!contact) {
        return;
    }
    didUserTouchScreenForReCountTime();
    removeOldState();
    removeOldData();
    setChatUser(contact);
    setChatType(1);
    configData();
    if (row->unReadCount != 0) {
        conversation()->reportReadUpToRows();
    }
    createATOrNewMessageReminderView();
}

void WQMT_BaseChatController::removeOldState() {
    if (QWidget* bar = editBottomMenuView()) {
        bar->hide();
    }
    setIsEditingState(false);
    stopVoiceWork();
    hideChatReminderView();
    hideNoMsgLabel();
    saveDraftMessage(true, false);
    conversation()->reportReadUpToRows();
    conversation()->markAllViewed();
}

void WQMT_BaseChatController::removeOldData() {
    stopVoiceWork();
    configCouldPullDown(true);
    resetInputView();
    for (const QPointer<QWidget>& remind : std::as_const(atRemindViewArray())) {
        delete remind.data();
    }
    delete messageRemindView();
    setMessageRemindView(nullptr);
    atRemindViewArray().clear();
    NotificationCenter::defaultCenter().removeObserver(this);
}

// ---- Drafts ----

QString WQMT_BaseChatController::inputText() const {
    WQMessageInputView* bar = const_cast<WQMT_BaseChatController*>(this)->messageInputView();
    return bar && bar->inputTextView() ? bar->inputTextView()->toPlainText() : QString();
}

// The bar takes the text's height and send state as after typing.
void WQMT_BaseChatController::setInputText(const QString& text) {
    WQMessageInputView* bar = messageInputView();
    if (!bar || !bar->inputTextView()) {
        return;
    }
    bar->inputTextView()->setAttributedText(
        RichAttributedString(text, {{TextAttribute::kFont, systemFont(WQMessageInputView::kFontSize)}}));
    bar->textViewDidChange();
}

void WQMT_BaseChatController::saveDraftMessage(bool clearInput, bool isBackGround) {
    const bool voiceMode = textViewInputViewType() == 4;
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
    conversation()->writeDraftNow(text, textViewInputViewType() == 4);
}

void WQMT_BaseChatController::configMenuCtlItems() {}

// ---- Notifications ----

void WQMT_BaseChatController::registerNotificationCenter() {
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.removeObserver(this);
    addForeBackgroundChangeNoti();
    center.addObserver(RVMessageCenterDidReceivedMessageNoti, this, [this](const Notification& note) {
        receivedNewMessageNoti(note.object.value<std::shared_ptr<RVMessageItem>>());
    });
    center.addObserver(WQNotificationRevokeMessage, this, [this](const Notification& note) {
        revokeMsg(note.object.value<std::shared_ptr<RVMessageItem>>());
    });
    center.addObserver(RVMessageCenterSyncChatlistDataFinishNoti, this, [this](const Notification& note) {
        syncChatlistFinish(note.object.value<RVMessageItemList>());
    });
    for (const QString& name :
         {AppState::DidEnterBackgroundNotification, AppState::WillResignActiveNotification}) {
        center.addObserver(name, this, [this](const Notification&) { didEnterBackgroundAndReadMessage(); });
    }
    center.addObserver(AppState::WillTerminateNotification, this,
                       [this](const Notification&) { applicationWillTerminate(); });
    center.addObserver(QStringLiteral("kWQFinishDownloadToReloadDataNotification"), this,
                       [this](const Notification&) { reloadMyTabel(); });
    center.addObserver(RVMessageCenterDidMessageReadNotification, this,
                       [this](const Notification&) { didMessageUnReadCountChanged(); });
    center.addObserver(WQNotificationVoiceDownloadFinish, this, [this](const Notification& note) {
        m_voicePlayback->updateTheVoice(note.object.value<std::shared_ptr<RVMessageItem>>());
    });
}

void WQMT_BaseChatController::receivedNewMessageNoti(const Message& message) {
    if (!message) {
        return;
    }
    didMessageUnReadCountChanged();
    if (message->chatId == currentUserID()) {
        m_isReceivedNewMessageInserting = true;
        if (!conversation()->contains(message)) {
            configCouldPullDown(true);
            insertOneDataMessage(message, false);
            timerFireHideInputState();
        }
        m_isReceivedNewMessageInserting = false;
        return;
    }
    delayInitChatlistData();
    const std::shared_ptr<RVContactItem> sender =
        RVContactListDBHelper::selectContactWithGroupId(message->chatId, message->fromId);
    const QString name = WQNameUtility::selectCompanyListNameShow(sender.get());
    const WQReminderText reminder = WQMessageUtility::getChatReminderMessage(*message, name);
    if (!reminder.text.isEmpty()) {
        setChatReminderUser(sender);
        showChatReminderView(reminder.text);
    }
}

void WQMT_BaseChatController::syncChatlistFinish(const MessageList& stored) {
    didMessageUnReadCountChanged();
    if (!messageArray().isEmpty()) {
        const qint64 anchor = WQChatHistoryAnchors::syncAnchorMsgid(messageArray());
        const RVMessageList newer = RVMessageDBHelper::selectMessagesBiggerThanMsgid(anchor, currentUserID());
        if (!newer.empty()) {
            conversation()->appendSynced(MessageList(newer.rbegin(), newer.rend()));
        }
    } else {
        MessageList mine;
        for (const Message& message : stored) {
            if (message && message->chatId == currentUserID()) {
                mine.append(message);
            }
        }
        if (!mine.isEmpty()) {
            conversation()->appendSynced(mine);
        }
    }
    initChatlistData();
}

void WQMT_BaseChatController::revokeMsg(const Message& note) {
    conversation()->applyRecallNotice(note);
}

void WQMT_BaseChatController::didEnterBackgroundAndReadMessage() {
    m_voicePlayback->stopAudio();
    UINavigationController* navigation = navigationController();
    if (navigation && navigation->topViewController() == this) {
        conversation()->reportReadUpToRows();
        conversation()->markAllViewed();
    }
}

void WQMT_BaseChatController::applicationWillTerminate() {
    conversation()->reportReadNow();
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
    return currentUserID();
}

bool WQMT_BaseChatController::historyIsGroup() const {
    return currentChatType() == 2;
}

WQMT_BaseChatController::MessageList WQMT_BaseChatController::historyRows() const {
    std::lock_guard lock(conversation()->rowsLock());
    return messageArray();
}

void WQMT_BaseChatController::historyReplaceRows(
    const std::function<MessageList(const MessageList& now)>& make) {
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
    conversation()->setLoadedCount(conversation()->loadedCount() + count);
}

void WQMT_BaseChatController::historyPageShown(bool scrollToBottom) {
    getMoreMsgDoneWithNeedRemeberContentOffset(scrollToBottom);
}

void WQMT_BaseChatController::historyLoadEnded() {
    hideFreshView();
}

void WQMT_BaseChatController::historyReachedStart() {
    configCouldPullDown(false);
    getMoreMsgDoneWithNeedRemeberContentOffset(false);
    showNoMsgLabel();
}

// ---- Sending ----

void WQMT_BaseChatController::sendMessage(const Message& message, qint64 chatType) {
    (void)chatType; // the conversation's own
    conversation()->send(message);
}

void WQMT_BaseChatController::cellGetureClickResendMessage(const Message& message) {
    if (conversation()->resend(message) == ChatConversation::ResendResult::FileDeleted) {
        WQChatAlert::show(this, kFileDeleted, {{WQChatAlert::kConfirm, {}}});
    }
}

void WQMT_BaseChatController::cellGetureClickCancelMessage(const Message& message) {
    conversation()->cancel(message);
}

// ---- Bubble gestures ----

UINavigationController* WQMT_BaseChatController::cellGestureResponseNavigationController() {
    return navigationController();
}

UITableView* WQMT_BaseChatController::cellGestureResponseTableView() {
    return messageTableView();
}

QList<WQMT_BaseChatController::Message> WQMT_BaseChatController::cellGestureResponseDataSource() {
    return messageArray();
}

void WQMT_BaseChatController::cellGestureResetInputStatus() {
    didUserTouchScreenForReCountTime();
    resetInputView();
}

void WQMT_BaseChatController::cellGestureClickApplyMessageWithMsgid(qint64 msgid) {
    didUserTouchScreenForReCountTime();
    scrollToMessageWithMsgid(msgid);
}

bool WQMT_BaseChatController::isTranslating() {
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

void WQMT_BaseChatController::configVoiceCell(WQBaseMessageCell* cell, const Message& message) {
    m_voicePlayback->configVoiceCell(cell, message);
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
    beginTranslateVoiceWithMessage(message);
    calcuteCurrentUnReadTopAudioCell();
}

void WQMT_BaseChatController::messageCellDidRetryTranslate(const Message& message) {
    (void)message; // the row of the tapped bubble is the one converted again
    beginTranslateVoiceWithMessage(messageArray().value(menuControllerSelectedIndexPath().row));
    calcuteCurrentUnReadTopAudioCell();
}

void WQMT_BaseChatController::inputBarClickResentEmojiShow(bool show) {
    if (show && m_emojiDataManager) {
        m_emojiDataManager->updateRecentEmoji();
        if (emojiMenuView()) {
            emojiMenuView()->configEmojiDeleteBtnShow(!inputText().isEmpty());
        }
    }
}

void WQMT_BaseChatController::chatCtlShouldReconfigMenuItems() {
    configMenuCtlItems();
}

// ---- Life cycle ----

bool WQMT_BaseChatController::isInNavigationStack() const {
    UIViewController* shown = RVControllerPushHelper::getCurrentDisplayCtl();
    UINavigationController* navigation = shown ? shown->navigationController() : nullptr;
    if (!navigation) {
        navigation = navigationController();
    }
    return navigation && navigation->viewControllers().contains(const_cast<WQMT_BaseChatController*>(this));
}

void WQMT_BaseChatController::viewWillAppear(bool animated) {
    WQMT_TableViewController::viewWillAppear(animated);
    setIsRecordingVoice(false);
}

void WQMT_BaseChatController::viewDidAppear(bool animated) {
    WQMT_TableViewController::viewDidAppear(animated);
    if (m_isShouldShowATSliderView) {
        m_isShouldShowATSliderView = false;
        createATOrNewMessageReminderView();
    }
    startRecordReadAction();
    if (m_isNavigationControllerBarsChanged && currentChatType() == 1 && currentChatUser()) {
        configWorkRedPointNav(WQNameUtility::selectNameShow(currentChatUser().get()));
    }
    WQMessageCellGestureManager& gestures = WQMessageCellGestureManager::sharedManager();
    if (gestures.delegate() != this) {
        gestures.setDelegate(this);
        gestures.setChatUser(currentChatUser());
    }
    QPointer<WQMT_BaseChatController> weak(this);
    dispatch::mainAsync([weak] {
        if (weak) {
            weak->calcuteCurrentUnReadTopAudioCell();
        }
    });
}

void WQMT_BaseChatController::viewWillDisappear(bool animated) {
    WQMT_TableViewController::viewWillDisappear(animated);
    if (!isInNavigationStack()) {
        saveDraftMessage(false, true);
    }
}

void WQMT_BaseChatController::viewDidDisappear(bool animated) {
    WQMT_TableViewController::viewDidDisappear(animated);
    conversation()->reportReadUpToRows();
    if (!isInNavigationStack()) {
        leaveConversation();
    }
}

void WQMT_BaseChatController::leaveConversation() {
    NotificationCenter::defaultCenter().removeObserver(this);
    dispatch::cancelAll(this);
    stopVoiceWork();
    m_isShouldShowATSliderView = true;
    conversation()->markAllViewed();
}

// ---- Navigation bar ----

QPair<QString, int> WQMT_BaseChatController::unreadBadge(int count) {
    if (count > 99) {
        return {QStringLiteral("99＋"), 42};
    }
    return {QString::number(count), count >= 10 ? 30 : 22};
}

void WQMT_BaseChatController::configNavigationItem() {
    const int screenWidth = DeviceProfile::current().screenWidth;
    const int unread =
        currentChatUser()
            ? RVChatListDBHelper::selectUnReadMessageCountWithContactId(currentChatUser()->groupId)
            : 0;
    UINavigationItem* item = navigationItem();

    auto* backButton = new RVButton;
    backButton->setAccessibleName(QStringLiteral("返回"));
    backButton->resize(40, 44);
    backButton->setImageNamed(QStringLiteral("icon_nav_back_normal"));
    backButton->setImageNamed(QStringLiteral("icon_nav_back_high"), RVButton::State::Highlighted);
    connect(backButton, &RVButton::clicked, this, [this] { back(); });
    UIAccessibility::setRole(backButton, QAccessible::Button, [this] { back(); });
    int titleWidth = screenWidth - 150;
    if (unread < 1) {
        item->setLeftBarButtonItem(UIBarButtonItem::withCustomView(backButton));
        m_unreadBadgeLabel = nullptr;
    } else {
        auto* group = new QWidget;
        group->resize(85, 44);
        backButton->setParent(group);
        backButton->move(0, 0);
        const auto [text, width] = unreadBadge(unread);
        auto* badge = new RVButton(group);
        badge->setObjectName(QStringLiteral("unreadBadge"));
        badge->setTitle(text);
        badge->setTitleFont(systemFont(14));
        badge->setTitleColor(UIColorXXKit::textBlackColor());
        badge->setBackgroundColor(UIColorXXKit::colorWithHexString(QStringLiteral("E1E1E1")));
        badge->setCornerRadius(11);
        badge->setBorder(0.5, Qt::transparent);
        badge->setGeometry(32, 11, width, 22);
        badge->setAccessibleName(QStringLiteral("返回，%1条未读").arg(text));
        connect(badge, &RVButton::clicked, this, [this] { back(); });
        UIAccessibility::setRole(badge, QAccessible::Button, [this] { back(); });
        m_unreadBadgeLabel = badge;
        item->setLeftBarButtonItem(UIBarButtonItem::withCustomView(group));
        titleWidth = 180;
    }

    auto* titleView = new QWidget;
    titleView->resize(titleWidth, 44);
    titleView->setFixedSize(titleWidth, 44);
    auto* label = new QLabel(titleView);
    label->setObjectName(QStringLiteral("titleLabel"));
    label->setFont(systemFont(18));
    label->setAlignment(Qt::AlignCenter);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, UIColorXXKit::textBlackColor());
    label->setPalette(palette);
    auto* earpiece = new RVButton(titleView);
    earpiece->setAccessibleName(QStringLiteral("听筒模式"));
    earpiece->setImageNamed(QStringLiteral("icon_nav_hearing_normal"));
    earpiece->setImageNamed(QStringLiteral("icon_nav_hearing_pressed"), RVButton::State::Highlighted);
    earpiece->hide();
    m_titleLabel = label;
    m_navEarpieceModeBtn = earpiece;
    m_titleView = titleView;
    item->setTitleView(titleView);
    configNavigationView();

    if (isEditingState()) {
        item->setRightBarButtonItem(
            UIBarButtonItem::withTitle(WQChatAlert::kCancel, [this] { onCancelBtnClick(); }));
    } else {
        auto* right = new QWidget;
        right->resize(80, 44);
        auto* call = new RVButton(right);
        call->setAccessibleName(QStringLiteral("拨打电话"));
        call->setGeometry(0, 0, 40, 44);
        call->setImageNamed(QStringLiteral("icon_nav_contact_call_normal"));
        call->setImageNamed(QStringLiteral("icon_nav_contact_call_high"), RVButton::State::Highlighted);
        call->setImageEdgeInsets(UIEdgeInsets{0, -8, 0, 8});
        UIAccessibility::setRole(call, QAccessible::Button, [] {});
        auto* detail = new RVButton(right);
        detail->setAccessibleName(QStringLiteral("联系人详情"));
        detail->setGeometry(44, 0, 40, 44);
        detail->setImageNamed(QStringLiteral("icon_nav_contact_detail_normal"));
        detail->setImageNamed(QStringLiteral("icon_nav_contact_detail_high"), RVButton::State::Highlighted);
        detail->setImageEdgeInsets(UIEdgeInsets{0, -8, 0, 8});
        detail->setTitleColor(Qt::white);
        connect(detail, &RVButton::clicked, this, [this] { didClickPersonDetailBtn(); });
        UIAccessibility::setRole(detail, QAccessible::Button, [this] { didClickPersonDetailBtn(); });
        item->setRightBarButtonItem(UIBarButtonItem::withCustomView(right));
    }
    refreshVoicePlayModeStatus();
}

// The label is centred in the title view, the earpiece icon just left of it.
void WQMT_BaseChatController::configNavigationView() {
    if (!m_titleLabel || !m_titleView) {
        return;
    }
    const QString name =
        currentChatUser() ? WQNameUtility::selectNameShow(currentChatUser().get()) : QString();
    const int maxWidth = m_titleView->width() - 20;
    const QFontMetrics metrics(m_titleLabel->font());
    m_titleLabel->setText(metrics.elidedText(name, Qt::ElideMiddle, maxWidth));
    m_titleLabel->setAccessibleName(name);
    const int width = std::min(maxWidth, metrics.horizontalAdvance(m_titleLabel->text()) + 2);
    m_titleLabel->setGeometry((m_titleView->width() - width) / 2, 0, width, 44);
    if (m_navEarpieceModeBtn) {
        m_navEarpieceModeBtn->setGeometry(std::max(0, m_titleLabel->x() - 20), 0, 20, 44);
    }
}

void WQMT_BaseChatController::configWorkRedPointNav(const QString& text) {
    if (isViewWillDisappear()) {
        m_isNavigationControllerBarsChanged = true;
        return;
    }
    if (m_titleLabel) {
        m_titleLabel->setText(text);
    }
    refreshVoicePlayModeStatus();
}

void WQMT_BaseChatController::didMessageUnReadCountChanged() {
    dispatch::cancel(m_navigationTask);
    QPointer<WQMT_BaseChatController> weak(this);
    m_navigationTask = dispatch::mainAfter(
        kNavigationDelay,
        [weak] {
            if (weak) {
                weak->m_navigationTask = 0;
                weak->configNavigationItem();
            }
        },
        this);
}

void WQMT_BaseChatController::refreshVoicePlayModeStatus() {
    if (m_navEarpieceModeBtn) {
        m_navEarpieceModeBtn->setVisible(UserDefaults::standard().boolForKey(kAudioPlayStateKey));
    }
}

void WQMT_BaseChatController::back() {
    if (UINavigationController* navigation = navigationController()) {
        navigation->popViewController(true);
    }
}

void WQMT_BaseChatController::didClickPersonDetailBtn() {
    resetInputView();
    conversation()->reportReadUpToRows();
    conversation()->markAllViewed();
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
    m_multiSelect->operationMore();
}

void WQMT_BaseChatController::scrollViewEditMenuViewClick(QWidget* button) {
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
    m_multiSelect->onCancelBtnClick();
}

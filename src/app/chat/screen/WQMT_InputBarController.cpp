#include "WQMT_InputBarController.h"

#include "AppState.h"
#include "Clock.h"
#include "ConstraintMaker.h"
#include "DeviceProfile.h"
#include "Dispatch.h"
#include "KeyboardTracker.h"
#include "NotificationCenter.h"
#include "PhotoImageManager.h"
#include "PhotoLibrary.h"
#include "RVButton.h"
#include "RVContactItem.h"
#include "RVDocumentManager.h"
#include "RVEmojiDBHelper.h"
#include "RVFilePickerScreen.h"
#include "RVImageHelper.h"
#include "RVLocationSearchScreen.h"
#include "RVMessageItem.h"
#include "RVNavigationController.h"
#include "RVPhotoPickerPreviewScreen.h"
#include "RVPhotoPickerScreen.h"
#include "RVScreenRegistry.h"
#include "RVShortVideoScreen.h"
#include "SoftKeyboard.h"
#include "UIColorXXKit.h"
#include "UIEdgeInsets.h"
#include "UIImageView.h"
#include "UINavigationController.h"
#include "UITableView.h"
#include "UIView.h"
#include "WQComposerTextRules.h"
#include "WQMT_InputBarControllerDelegate.h"
#include "WQMessageInputView.h"
#include "WQMessageUtility.h"
#include "WQMoreMenuView.h"

#include <QBuffer>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cmath>

namespace {
// The tallest keyboard seen, net of the bottom allowance; reset when a chat screen loads.
double g_maxKeyboardHeight = 0;
constexpr double kTopMenuHeight = 40;
constexpr double kFullScreenTopHome = 44;
constexpr double kFullScreenTop = 20;
const QString kStatusBarFrameChanged = QStringLiteral("UIApplicationDidChangeStatusBarFrameNotification");

// What the photo picker and the recent photo's preview share in the chat.
RVPhotoPickerOptions pickerOptions(RVPhotoPickerOptions::Type type) {
    RVPhotoPickerOptions options;
    options.type = type;
    options.clarityScale = 1.5;
    options.badgeNumColor = UIColorXXKit::textBlackColor();
    options.badgeNumDisableColor = UIColorXXKit::textDarkGrayColor();
    return options;
}
} // namespace

WQMT_InputBarController::WQMT_InputBarController(QObject* parent) : WQMT_ScrollViewController(parent) {}

WQMT_InputBarController::~WQMT_InputBarController() {
    removeObservers();
    NotificationCenter::defaultCenter().removeObserver(this);
    dispatch::cancelAll(this);
    if (WQMessageInputView* bar = messageInputView()) {
        bar->setDelegate(nullptr);
        if (bar->inputTextView()) {
            bar->inputTextView()->disconnect(this);
        }
    }
}

double WQMT_InputBarController::maxKeyboardHeight() {
    return g_maxKeyboardHeight;
}

// ---- Life cycle ----

void WQMT_InputBarController::viewDidLoad() {
    WQMT_ScrollViewController::viewDidLoad();
    m_isFirstInit = true;
    m_isDidEnterBackgroundOrDisappear = true;
    setMt_ScrollVCDelegate(this);
    if (WQMessageInputView* bar = inputView()) {
        bar->setDelegate(this);
        connect(bar->inputTextView(), &WQAttributedTextView::contentHeightChanged, this,
                &WQMT_InputBarController::inputTextContentSizeChanged);
    }
    if (WQEmojiMenuView* keyboard = emojiKeyboard()) {
        keyboard->setDelegate(this);
    }
    g_maxKeyboardHeight = 0;
    configToolbarBottomLayoutGuide();
    if (m_isShowVoiceDefalut) {
        setTextViewInputViewType(kVoice);
        setToolbarBottomLayoutGuideConstant(kPanelHeight, true);
        showPanel(voiceRecordView(), true);
    }
}

void WQMT_InputBarController::viewWillAppear(bool animated) {
    WQMT_ScrollViewController::viewWillAppear(animated);
    didEnterForeground();
    if (m_isFirstInit) {
        m_isFirstInit = false;
        firstScrollToBottomAnimated(false);
    }
}

void WQMT_InputBarController::viewDidAppear(bool animated) {
    WQMT_ScrollViewController::viewDidAppear(animated);
    if (m_isBecomeFirstResponder) {
        m_isBecomeFirstResponder = false;
        if (WQMessageInputView* bar = inputView()) {
            bar->inputTextView()->setFocus(Qt::OtherFocusReason);
        }
    }
}

void WQMT_InputBarController::viewDidLayoutSubviews() {
    WQMT_ScrollViewController::viewDidLayoutSubviews();
    // Full-screen input follows the view when the navigation bar leaves or comes back.
    if (m_isFullScreenInputState && std::abs(barHeightLimit() - inputBarHeight()) >= 1) {
        applyBarHeight();
    }
}

void WQMT_InputBarController::viewWillDisappear(bool animated) {
    WQMT_ScrollViewController::viewWillDisappear(animated);
    didEnterBackGround();
}

void WQMT_InputBarController::addForeBackgroundChangeNoti() {
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(AppState::WillResignActiveNotification, this,
                       [this](const Notification&) { didEnterBackGround(); });
    center.addObserver(AppState::WillEnterForegroundNotification, this,
                       [this](const Notification&) { didEnterForeground(); });
    center.addObserver(AppState::DidBecomeActiveNotification, this,
                       [this](const Notification&) { didEnterForeground(); });
}

void WQMT_InputBarController::didEnterBackGround() {
    m_isDidEnterBackgroundOrDisappear = true;
    removeObservers();
}

void WQMT_InputBarController::didEnterForeground() {
    if (!m_isDidEnterBackgroundOrDisappear) {
        return;
    }
    m_isDidEnterBackgroundOrDisappear = false;
    m_isUserOperateWithKeyboard = false;
    addObservers();
    if (textViewInputViewType() == kKeyboard) {
        if (WQMessageInputView* bar = inputView()) {
            bar->inputTextView()->setFocus(Qt::OtherFocusReason);
        }
        // The remembered height is already net of the bottom allowance, as the keyboard handler
        // stores it; taking the allowance off again would leave the bar under the keyboard.
        if (inputViewBottomLayoutConstraint() != g_maxKeyboardHeight) {
            setToolbarBottomLayoutGuideConstant(g_maxKeyboardHeight, false);
            scrollDelegateToBottom();
        }
    }
}

void WQMT_InputBarController::addObservers() {
    if (m_isObserving || !isViewLoaded()) {
        return;
    }
    NotificationCenter::defaultCenter().addObserver(
        kStatusBarFrameChanged, this, [this](const Notification&) { configToolbarBottomLayoutGuide(); });
    m_keyboardTracker = new KeyboardTracker(view());
    m_keyboardTracker->setHandler([this](const QRect& frame, bool opening, bool closing) {
        keyboardFrameChanged(frame, opening, closing);
    });
    m_isObserving = true;
}

void WQMT_InputBarController::removeObservers() {
    if (!m_isObserving) {
        return;
    }
    NotificationCenter::defaultCenter().removeObserver(this, kStatusBarFrameChanged);
    delete m_keyboardTracker.data();
    m_isObserving = false;
}

// ---- Keyboard and panel layout ----

void WQMT_InputBarController::keyboardFrameChanged(const QRect& frame, bool opening, bool closing) {
    if (!m_isUserOperateWithKeyboard) {
        return;
    }
    double height = 0;
    if (opening) {
        height = frame.height() - bottomAllowance();
    } else if (closing) {
        if (textViewInputViewType() == kKeyboard) {
            setTextViewInputViewType(kNone);
        }
    } else {
        return;
    }
    g_maxKeyboardHeight = std::max(g_maxKeyboardHeight, height);
    setToolbarBottomLayoutGuideConstant(height, false);
    if (m_isShouldScrollWithDelegateMethod) {
        scrollDelegateToBottom();
    } else {
        firstScrollToBottomAnimated(false);
    }
}

void WQMT_InputBarController::configToolbarBottomLayoutGuide() {
    const unsigned type = textViewInputViewType();
    const double offset = (type == kEmoji || type == kMore || type == kVoice) ? kPanelHeight
                          : type == kKeyboard                                 ? g_maxKeyboardHeight
                                                                              : 0;
    setToolbarBottomLayoutGuideConstant(offset, false);
}

void WQMT_InputBarController::setToolbarBottomLayoutGuideConstant(double constant, bool forceLayout) {
    if (constant != inputViewBottomLayoutConstraint() || forceLayout) {
        setInputViewBottomLayoutConstraint(constant);
        applyBarHeight();
    }
    setTableViewInsetsTopValue(0, inputBarHeight() + constant);
}

void WQMT_InputBarController::setTableViewInsetsTopValue(double top, double bottom) {
    Q_UNUSED(top);
    for (UITableView* table : {messageTableView(), chatlistTableView()}) {
        if (table) {
            // The top belongs to the history loader's header.
            UIEdgeInsets insets = table->contentInset();
            insets.bottom = bottom;
            table->setContentInset(insets);
        }
    }
    if (RVButton* toggle = mSlidingBtn()) {
        const DeviceProfile& device = DeviceProfile::current();
        const double centreY = (device.screenHeight - topBarHeight() - bottomAllowance() - bottom) / 2;
        toggle->move(toggle->x(), int(centreY - toggle->height() / 2.0));
    }
}

double WQMT_InputBarController::barHeightLimit() const {
    const double viewHeight = const_cast<WQMT_InputBarController*>(this)->view()->height();
    return viewHeight - fullScreenInputViewTopConstraint() - bottomAllowance() -
           inputViewBottomLayoutConstraint();
}

void WQMT_InputBarController::applyBarHeight() {
    WQMessageInputView* bar = inputView();
    double height = std::max(inputTextViewConstraintHeight(), kInputBarHeight);
    if (bar && bar->isReplyMessageState()) {
        height = std::max(height, kInputBarHeight + WQMessageInputView::kReplyStripExtraHeight);
    }
    if (m_isFullScreenInputState) {
        height = barHeightLimit();
    } else {
        height = std::min(height, barHeightLimit());
    }
    setInputBarHeight(height);
    layoutIfNeeded(view());
}

void WQMT_InputBarController::showPanel(QWidget* panel, bool shown) {
    if (!panel) {
        return;
    }
    UIView::setAlpha(panel, shown ? 1 : 0);
    setPanelBottomOffset(panel, shown ? -bottomAllowance() : kPanelHeight);
    layoutIfNeeded(view());
    if (panel == moreMenuView() && sendImageForecastBackground()) {
        readPhotoFromSystemPhotoGroupWithHidden(!shown);
    }
}

void WQMT_InputBarController::layoutOtherMenuViewHiden(bool hidden) {
    didUserTouchScreenForReCountTime();
    m_isUserOperateWithKeyboard = true;
    m_isShouldScrollWithDelegateMethod = true;
    WQMessageInputView* bar = inputView();
    UIView::animate(kSwitchSeconds, [&] {
        const unsigned type = textViewInputViewType();
        if (hidden) {
            showPanel(type == kEmoji   ? emojiMenuView()
                      : type == kMore  ? moreMenuView()
                      : type == kVoice ? voiceRecordView()
                                       : nullptr,
                      false);
            if (bar && bar->inputTextView()->hasFocus()) {
                bar->inputTextView()->clearFocus();
            }
            setTextViewInputViewType(kNone);
        } else if (type == kKeyboard) {
            showPanel(emojiMenuView(), false);
            showPanel(moreMenuView(), false);
            showPanel(voiceRecordView(), false);
            if (bar && !bar->inputTextView()->hasFocus()) {
                bar->inputTextView()->setFocus(Qt::OtherFocusReason);
            }
        } else {
            QWidget* panels[] = {emojiMenuView(), moreMenuView(), voiceRecordView()};
            QWidget* shown = type == kEmoji ? panels[0] : type == kMore ? panels[1] : panels[2];
            for (QWidget* panel : panels) {
                if (panel != shown) {
                    showPanel(panel, false);
                }
            }
            showPanel(shown, true);
            if (bar && bar->inputTextView()->hasFocus()) {
                bar->inputTextView()->clearFocus();
            }
        }
        if (textViewInputViewType() != kKeyboard) {
            configToolbarBottomLayoutGuide();
        }
    });
    scrollDelegateToBottom();
}

void WQMT_InputBarController::inputTextContentSizeChanged(double newHeight, double oldHeight) {
    const double dh = newHeight - oldHeight;
    if (std::abs(dh) <= kTextGrowthThreshold) {
        return;
    }
    WQMessageInputView* bar = inputView();
    const double floor = bar && bar->topMenuDisplay() ? kMinimumBarHeightWithMenu : kMinimumBarHeight;
    setInputTextViewConstraintHeight(std::max(inputTextViewConstraintHeight() + dh, floor));
    setToolbarBottomLayoutGuideConstant(inputViewBottomLayoutConstraint(), true);
    scrollDelegateToBottom();
}

void WQMT_InputBarController::refreshInputMenuViewStatus() {
    WQMessageInputView* bar = inputView();
    if (!bar) {
        return;
    }
    const bool wasShown = bar->topMenuDisplay();
    bar->configInputTopMenuList({});
    if (WQMoreMenuView* panel = morePanel()) {
        panel->reloadData();
    }
    if (wasShown == bar->topMenuDisplay()) {
        return;
    }
    setInputTextViewConstraintHeight(inputTextViewConstraintHeight() +
                                     (bar->topMenuDisplay() ? kTopMenuHeight : -kTopMenuHeight));
    setToolbarBottomLayoutGuideConstant(inputViewBottomLayoutConstraint(), true);
    if (!isUserDidDragged() && bar->topMenuDisplay()) {
        scrollDelegateToBottom();
    }
}

void WQMT_InputBarController::firstScrollToBottomAnimated(bool animated) {
    UITableView* table = messageTableView();
    if (!table || table->numberOfSections() == 0) {
        return;
    }
    const double height = table->contentSize().height();
    if (height + kInputBarMinimumHeight + topBarHeight() > table->height()) {
        table->setContentOffset(QPointF(0, table->maximumContentOffset().y()), animated);
    }
}

void WQMT_InputBarController::scrollDelegateToBottom() {
    if (m_inputBarDelegate) {
        m_inputBarDelegate->scrollToBottomAnimated(false);
    }
}

void WQMT_InputBarController::resetInputView() {
    if (textViewInputViewType() == kNone) {
        return;
    }
    if (WQMessageInputView* bar = inputView()) {
        bar->resetAllButtonSelectStates();
    }
    layoutOtherMenuViewHiden(true);
}

// ---- Input view events ----

void WQMT_InputBarController::inputTextViewWillBeginEditing(WQAttributedTextView* textView) {
    Q_UNUSED(textView);
    if (m_inputBarDelegate) {
        m_inputBarDelegate->chatCtlShouldReconfigMenuItems();
    }
    setTextViewInputViewType(kKeyboard);
    m_isUserOperateWithKeyboard = true;
}

void WQMT_InputBarController::inputTextViewDidBeginEditing(WQAttributedTextView* textView) {
    Q_UNUSED(textView);
    layoutOtherMenuViewHiden(false);
}

void WQMT_InputBarController::didSendVoiceAction(bool selected) {
    setTextViewInputViewType(selected ? kVoice : kKeyboard);
    if (QWidget* panel = voiceRecordView()) {
        panel->show();
    }
    layoutOtherMenuViewHiden(false);
}

void WQMT_InputBarController::didSelectedMultipleMediaAction(bool selected) {
    setTextViewInputViewType(selected ? kMore : kKeyboard);
    layoutOtherMenuViewHiden(false);
}

void WQMT_InputBarController::didSendFaceAction(bool selected) {
    setTextViewInputViewType(selected ? kEmoji : kKeyboard);
    layoutOtherMenuViewHiden(false);
    if (WQMessageInputView* bar = inputView()) {
        bar->inputTextView()->ensureCursorVisible();
    }
}

void WQMT_InputBarController::inputTextViewDidFullScreenInputChanged(bool fullScreen) {
    m_isFullScreenInputState = fullScreen;
    setInteractivePopDisabled(fullScreen);
    if (UINavigationController* navigation = navigationController()) {
        navigation->setNavigationBarHidden(fullScreen, true);
    }
    setFullScreenInputViewTopConstraint(
        fullScreen ? (hasHomeIndicatorInset() ? kFullScreenTopHome : kFullScreenTop) : kInputBarLowestTop);
    applyBarHeight();
    if (QWidget* strip = fullScreenStatusView()) {
        strip->setVisible(fullScreen);
        strip->raise();
    }
    setPreferredStatusBarStyle(fullScreen ? UIStatusBarStyle::Default : UIStatusBarStyle::LightContent);
    if (!fullScreen) {
        if (WQMessageInputView* bar = inputView()) {
            bar->inputTextView()->ensureCursorVisible();
        }
        setTableViewInsetsTopValue(0, inputViewBottomLayoutConstraint() + inputBarHeight());
        scrollDelegateToBottom();
    }
}

// ---- Composing and sending text ----

void WQMT_InputBarController::didSendTextAction(const RichAttributedString& text) {
    sendNormalMessage(text, false);
}

void WQMT_InputBarController::sendNormalMessage(const RichAttributedString& text, bool isScreenShow) {
    Q_UNUSED(isScreenShow);
    WQMessageInputView* bar = inputView();
    if (text.isEmpty() || !bar || !currentChatUser()) {
        return;
    }
    std::optional<WQMessageSplitItem> quote;
    if (bar->isReplyMessageState() && bar->replyMessageLabel()->message()) {
        const RVMessageItem& quoted = *bar->replyMessageLabel()->message();
        quote = WQComposerTextRules::quoteItem(quoted.fromId, quoted.msgid, quoted.msgTime,
                                               bar->replyMessageLabel()->contentS());
        didTextViewRemoveReplyMessageState();
        if (UITableView* table = messageTableView();
            table && table->contentInset().bottom > WQMessageInputView::kReplyStripExtraHeight) {
            setTableViewInsetsTopValue(0, table->contentInset().bottom -
                                              WQMessageInputView::kReplyStripExtraHeight);
        }
    }
    const QString content = WQComposerTextRules::messageContent(text, bar->emojiFetchList(), quote);
    conversation()->sendText(content);
    bar->inputTextView()->setAttributedText(RichAttributedString());
    bar->textViewDidChange();
    updateEmojiDeleteButton();
}

void WQMT_InputBarController::configComposeApplyMessage(const Message& message) {
    WQMessageInputView* bar = inputView();
    if (!bar || !message) {
        return;
    }
    bar->replyMessageLabel()->setMessage(message);
    if (!bar->isReplyMessageState()) {
        bar->configComposeApplyMessageState(true, inputTextViewConstraintHeight());
        setInputTextViewConstraintHeight(inputTextViewConstraintHeight() +
                                         WQMessageInputView::kReplyStripExtraHeight);
        setToolbarBottomLayoutGuideConstant(inputViewBottomLayoutConstraint(), true);
    }
}

void WQMT_InputBarController::didTextViewRemoveReplyMessageState() {
    WQMessageInputView* bar = inputView();
    // Only a bar in the reply state gives its strip's height back; a conversation that opens
    // without one would otherwise shrink the bar below its minimum.
    if (!bar || !bar->isReplyMessageState()) {
        return;
    }
    setInputTextViewConstraintHeight(std::max(
        inputTextViewConstraintHeight() - WQMessageInputView::kReplyStripExtraHeight, kMinimumBarHeight));
    bar->configComposeApplyMessageState(false, inputTextViewConstraintHeight());
    setToolbarBottomLayoutGuideConstant(inputViewBottomLayoutConstraint(), true);
}

void WQMT_InputBarController::didSendATTextViewAction() {
    if (currentChatType() == 2) {
        dispatch::mainAfter(
            0.1, [this] { presentATUser(); }, this);
    }
}

void WQMT_InputBarController::presentATUser() {
    if (WQMessageInputView* bar = inputView(); bar && bar->inputTextView()->hasFocus()) {
        bar->inputTextView()->clearFocus();
    }
}

void WQMT_InputBarController::didContentConstantlyChange(QPlainTextEdit* textView) {
    if (m_inputBarDelegate) {
        m_inputBarDelegate->inputBarContentConstantlyChange(textView);
    }
}

void WQMT_InputBarController::didRecentEmotionViewShow(bool selected) {
    if (m_inputBarDelegate) {
        m_inputBarDelegate->inputBarClickResentEmojiShow(selected);
    }
}

void WQMT_InputBarController::didRecognizedTapReplyMesssageAct() {
    WQMessageInputView* bar = inputView();
    if (m_inputBarDelegate && bar && bar->replyMessageLabel()->message()) {
        m_inputBarDelegate->scrollToMessageWithMsgid(bar->replyMessageLabel()->message()->msgid);
    }
}

void WQMT_InputBarController::configEmojiGroups(const WQEmojiGroupList& groups) {
    if (WQEmojiMenuView* keyboard = emojiKeyboard()) {
        keyboard->setEmojiGroupData(groups);
        updateEmojiDeleteButton();
    }
}

void WQMT_InputBarController::emojiKeyboard(WQEmojiMenuView* keyboard,
                                            const std::shared_ptr<const WQEmoji>& item) {
    Q_UNUSED(keyboard);
    didUserTouchScreenForReCountTime();
    WQMessageInputView* bar = inputView();
    if (!item || !bar || (item->type != 0 && item->type != 1)) {
        return;
    }
    bar->appenEmoji(item->type == 0 ? item->emojiName : item->emojiPath(), item->type == 1);
    bar->textViewDidChange();
    WQEmoji used = *item;
    RVEmojiDBHelper::insertOneEmoji(used);
    updateEmojiDeleteButton();
}

void WQMT_InputBarController::emojiKeyboardDidClickDeleteBtn() {
    if (WQMessageInputView* bar = inputView()) {
        bar->deleteLastText();
        bar->textViewDidChange();
    }
    updateEmojiDeleteButton();
}

void WQMT_InputBarController::emojiKeyboardSendButtonDown() {
    if (WQMessageInputView* bar = inputView()) {
        bar->resetFullScreenInputStatus();
        sendNormalMessage(bar->inputTextView()->attributedText(), false);
    }
}

void WQMT_InputBarController::updateEmojiDeleteButton() {
    WQMessageInputView* bar = inputView();
    if (WQEmojiMenuView* keyboard = emojiKeyboard(); keyboard && bar) {
        keyboard->configEmojiDeleteBtnShow(bar->inputTextView()->textLength() > 0);
    }
}

// ---- More panel ----

void WQMT_InputBarController::didClickMoreMenuFunctionItem(const WQMoreMenuItem& item) {
    hideSendImageForecastBackground();
    switch (item.type) {
    case WQMoreMenuItem::Photo:
        didClickMoreTypePhoto();
        break;
    case WQMoreMenuItem::File:
        didClickMoreTypeFile();
        break;
    case WQMoreMenuItem::Camera:
        didClickMoreTypeShortVideo();
        break;
    case WQMoreMenuItem::Location:
        didClickMoreTypeLocation();
        break;
    default:
        break;
    }
}

void WQMT_InputBarController::didClickMoreTypePhoto() {
    UIViewController* screen = RVScreenRegistry::create(QStringLiteral("RVPhotoPickerPicListVC"));
    auto* picker = dynamic_cast<RVPhotoPickerScreen*>(screen);
    if (!picker) {
        delete screen;
        return;
    }
    RVPhotoPickerOptions options = pickerOptions(RVPhotoPickerOptions::kTypeBoth);
    options.maxNum = 22;
    options.videoMaxNum = 9;
    options.videoMaxDuration = 7200;
    options.videoMinDuration = 2;
    options.photoCanEdit = true;
    options.videoCanEdit = false;
    options.isSendWithoutOperation = true;
    picker->setOptions(options);
    picker->setSendPickedMediaBlock(sendPickedMediaBlock());
    picker->setSendEditedPhotoBlock(sendEditedPhotoBlock());
    presentViewController(new RVNavigationController(screen), true);
}

void WQMT_InputBarController::didClickMoreTypeFile() {
    UIViewController* screen = RVScreenRegistry::create(QStringLiteral("RVFilePickerController"));
    auto* picker = dynamic_cast<RVFilePickerScreen*>(screen);
    if (!picker) {
        delete screen;
        return;
    }
    QPointer<WQMT_InputBarController> weak(this);
    picker->setSendFileClickBlock([weak](const QList<std::shared_ptr<RVMessageItem>>& files) {
        if (weak) {
            weak->sendFileMessages(files);
        }
    });
    picker->setSelectICloudFileBlock([weak] {
        if (!weak) {
            return;
        }
        RVDocumentManager::shared().pickerICloundFile(
            [weak](const QString& path, const QString& filename, qint64 size) {
                if (weak) {
                    weak->conversation()->sendFile(RVMessageKind::File, filename, path, size, 0, 0);
                }
            },
            weak);
    });
    presentViewController(new RVNavigationController(screen), true);
}

void WQMT_InputBarController::didClickMoreTypeShortVideo() {
    UIViewController* screen = RVScreenRegistry::create(QStringLiteral("WQShortVideoController"));
    auto* camera = dynamic_cast<RVShortVideoScreen*>(screen);
    if (!camera) {
        delete screen;
        return;
    }
    QPointer<WQMT_InputBarController> weak(this);
    camera->setSendHandler([weak](const WQCaptureMediaItemPtr& item) {
        if (weak && item) {
            weak->sendMessage(*item);
        }
    });
    camera->setDidDisappear([weak] {
        if (weak && weak->m_inputBarDelegate) {
            weak->m_inputBarDelegate->scrollToBottomAnimated(true);
        }
    });
    presentViewController(screen, true);
}

void WQMT_InputBarController::didClickMoreTypeLocation() {
    UIViewController* screen = RVScreenRegistry::create(QStringLiteral("RVLocationSearchController"));
    auto* places = dynamic_cast<RVLocationSearchScreen*>(screen);
    if (!places || !navigationController()) {
        delete screen;
        return;
    }
    QPointer<WQMT_InputBarController> weak(this);
    places->setChooseMapPointBlock(
        [weak](double latitude, double longitude, const QString& name, const QString& address) {
            if (weak) {
                weak->sendLocation(latitude, longitude, name, address);
            }
        });
    navigationController()->pushViewController(screen, true);
}

RVSendPickedMediaBlock WQMT_InputBarController::sendPickedMediaBlock() {
    QPointer<WQMT_InputBarController> weak(this);
    return [weak](const QList<RVPickedMedia>& items, bool isOriginal) {
        if (weak) {
            weak->didSendPhotoList(items, 3, isOriginal);
        }
    };
}

RVSendEditedPhotoBlock WQMT_InputBarController::sendEditedPhotoBlock() {
    QPointer<WQMT_InputBarController> weak(this);
    return [weak](const RVPickedMedia& photo) {
        if (weak) {
            weak->didSendEditPhoto(photo, 3);
        }
    };
}

void WQMT_InputBarController::didSendPhotoList(const QList<RVPickedMedia>& items, int messageType,
                                               bool isOriginal) {
    for (const RVPickedMedia& item : items) {
        RVMessageKind type = RVMessageKind::Picture;
        if (item.isVideo) {
            type =
                quint64(messageType) == RVMessageKind::File ? RVMessageKind::File : RVMessageKind::ShortVideo;
        } else if (item.filesize > kPictureSizeLimit) {
            type = RVMessageKind::File;
        }
        conversation()->sendFile(type, item.filename, item.filepath, item.filesize,
                                 int(item.imageSize.width()), int(item.imageSize.height()),
                                 item.localIdentifier, isOriginal);
    }
}

void WQMT_InputBarController::didSendEditPhoto(const RVPickedMedia& photo, int messageType) {
    Q_UNUSED(messageType);
    conversation()->sendFile(RVMessageKind::Picture, photo.filename, photo.filepath, photo.filesize,
                             int(photo.imageSize.width()), int(photo.imageSize.height()));
}

void WQMT_InputBarController::sendMessage(const WQCaptureMediaItem& item) {
    if (!currentChatUser()) {
        return;
    }
    if (item.type != WQCaptureMediaItem::Photo) {
        const QString path = item.filePath.isLocalFile() ? item.filePath.toLocalFile() : item.filePath.path();
        conversation()->sendFile(RVMessageKind::ShortVideo, QFileInfo(path).fileName(), path,
                                 qint64(item.fileSize), int(item.resolution.width()),
                                 int(item.resolution.height()));
        return;
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    item.captureImage.save(&buffer, "JPG", 80);
    const QString name = WQMessageUtility::createHashName(
        QStringLiteral("IMG_000%1.JPG").arg(QRandomGenerator::global()->bounded(9)));
    const QString path = WQMessageUtility::saveImageData(jpeg, name);
    const QByteArray small = RVImageHelper::rv_compressImage(item.captureImage, 150);
    if (!small.isEmpty()) {
        WQMessageUtility::saveSmallImageData(small, name);
    }
    const QSize size = item.captureImage.deviceIndependentSize().toSize();
    conversation()->sendFile(RVMessageKind::Picture, name, path, jpeg.size(), size.width(), size.height());
}

void WQMT_InputBarController::sendFileMessages(const QList<std::shared_ptr<RVMessageItem>>& files) {
    for (const auto& file : files) {
        if (file) {
            conversation()->sendCopyOf(*file);
        }
    }
}

void WQMT_InputBarController::sendLocation(double latitude, double longitude, const QString& name,
                                           const QString& address) {
    conversation()->sendLocation(latitude, longitude, name, address);
}

// ---- Voice ----

void WQMT_InputBarController::didEndRecordingVoice(const Message& message) {
    conversation()->send(message);
}

void WQMT_InputBarController::didCancelRecordingVoice(const Message& message) {
    if (m_inputBarDelegate && message) {
        m_inputBarDelegate->deleteOneMessage(message);
    }
    QPointer<WQMT_InputBarController> weak(this);
    dispatch::mainAfter(
        0.1,
        [weak] {
            UITableView* table = weak ? weak->messageTableView() : nullptr;
            if (table && table->numberOfSections() > 0 && table->numberOfRowsInSection(0) > 0) {
                table->scrollToRowAtIndexPath(IndexPath::forRow(table->numberOfRowsInSection(0) - 1, 0),
                                              UITableViewScrollPosition::Bottom, false);
            }
        },
        this);
}

// ---- Recent-photo offer ----

void WQMT_InputBarController::readPhotoFromSystemPhotoGroupWithHidden(bool hidden) {
    RVButton* offer = sendImageForecastBackground();
    if (!offer) {
        return;
    }
    setAssetShouldDisplay(!hidden);
    m_topAssetRequest = 0;
    if (hidden) {
        UIView::setAlpha(offer, 0);
        offer->hide();
        return;
    }
    if (PhotoLibrary::shared().authorizationStatus() != AuthorizationStatus::Authorized) {
        return;
    }
    PhotoFetchOptions options;
    options.mediaType = PhotoAsset::MediaType::Image;
    options.sortByCreationDateAscending = true;
    const std::optional<PhotoAsset> newest = PhotoLibrary::shared().fetchAllAssets(options).lastObject();
    if (!newest || !newest->creationDate.isValid() ||
        newest->creationDate.secsTo(Clock::now()) >= kRecentPhotoSeconds) {
        return;
    }
    m_topAsset = newest;
    PhotoImageManager::Options request;
    request.deliveryMode = PhotoImageManager::DeliveryMode::HighQualityFormat;
    QPointer<WQMT_InputBarController> weak(this);
    auto requestId = std::make_shared<PhotoImageManager::RequestId>(0);
    *requestId = PhotoImageManager::shared().requestImage(
        *newest, QSize(kRecentPhotoSide, kRecentPhotoSide), request,
        [weak, requestId](const QImage& image, const PhotoRequestInfo& info) {
            // Only while the panel is still up and no later read has taken over.
            if (!weak || image.isNull() || info.cancelled || !weak->assetShouldDisplay() ||
                weak->m_topAssetRequest != *requestId) {
                return;
            }
            // Shown only with a picture: a clear offer would still take focus and taps.
            weak->sendImageForecastBackground()->show();
            UIView::setAlpha(weak->sendImageForecastBackground(), 1);
            weak->sendImageForecastImageView()->setImage(image);
        });
    m_topAssetRequest = *requestId;
}

void WQMT_InputBarController::didClickImageForecastBtn() {
    if (!m_topAsset || !navigationController()) {
        return;
    }
    UIViewController* screen = RVScreenRegistry::create(QStringLiteral("RVPhotoPickerPreviewVC"));
    auto* preview = dynamic_cast<RVPhotoPickerPreviewScreen*>(screen);
    if (!preview) {
        delete screen;
        return;
    }
    preview->setTopPhoto(*m_topAsset, pickerOptions(RVPhotoPickerOptions::kTypePhotos));
    preview->setSendPickedMediaBlock(sendPickedMediaBlock());
    preview->setSendEditedPhotoBlock(sendEditedPhotoBlock());
    navigationController()->pushViewController(screen, true);
    hideSendImageForecastBackground();
}

// ---- Misc ----

qint64 WQMT_InputBarController::currentUserID() const {
    return currentChatUser() ? currentChatUser()->groupId : 0;
}

bool WQMT_InputBarController::isVoiceRead(const Message& message) const {
    return message && message->isRead;
}

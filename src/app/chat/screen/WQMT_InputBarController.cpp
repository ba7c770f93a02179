/*
 * Keeps the chat's input bar above whatever is open beneath it, the keyboard or the emoji, more or
 * voice panel, and turns what the user types, picks or captures into sends on the conversation.
 * The container holds the shared state: the current input type, the bar's bottom offset and the
 * text height. An event first stores the input type, then layoutOtherMenuViewHiden() moves focus
 * and panels to match, so that order matters. Layout changes run through
 * setToolbarBottomLayoutGuideConstant(), which sizes the bar and then the tables' bottom insets.
 * Scrolling to the newest row is mostly requested by signal.
 */
#include "WQMT_InputBarController.h"

#include "AppState.h"
#include "ChatConversation.h"
#include "ConstraintMaker.h"
#include "DeviceProfile.h"
#include "Dispatch.h"
#include "KeyboardTracker.h"
#include "NotificationCenter.h"
#include "RVButton.h"
#include "RVContactItem.h"
#include "RVDocumentManager.h"
#include "RVEmojiDBHelper.h"
#include "RVFilePickerScreen.h"
#include "RVImageHelper.h"
#include "RVLocationSearchScreen.h"
#include "RVMessageItem.h"
#include "RVNavigationController.h"
#include "RVPhotoPickerScreen.h"
#include "RVScreenRegistry.h"
#include "RVShortVideoScreen.h"
#include "UIColorXXKit.h"
#include "UIEdgeInsets.h"
#include "UIKeyboardNavigation.h"
#include "UINavigationController.h"
#include "UITableView.h"
#include "UIView.h"
#include "WQComposerTextRules.h"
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
// Added to or taken from the text height when the menu above the bar appears or goes, so a text
// height of 52 becomes 92 and returns to 52.
constexpr double kTopMenuHeight = 40;
// The gap kept above a full-screen bar: 44 when hasHomeIndicatorInset() is true, 20 otherwise.
constexpr double kFullScreenTopHome = 44;
constexpr double kFullScreenTop = 20;
const QString kStatusBarFrameChanged = QStringLiteral("UIApplicationDidChangeStatusBarFrameNotification");

} // namespace

// The screen is the QObject parent and so deletes this object. The emoji keyboard is made on
// demand, so its setup hangs on the container's signal instead of running here.
WQMT_InputBarController::WQMT_InputBarController(UIViewController* screen, ChatConversation* conversation,
                                                 WQMT_ScrollViewController* container)
    : QObject(screen), m_screen(screen), m_conversation(conversation), m_container(container) {
    connect(container, &WQMT_ScrollViewController::emojiMenuViewMade, this,
            &WQMT_InputBarController::setUpEmojiKeyboard);
}

// The container is still used here, so it has to outlive this object. The bar does too, which is
// why its delegate and text signals are cut before the pointer to this goes stale.
WQMT_InputBarController::~WQMT_InputBarController() {
    removeObservers();
    // removeObservers() drops only the status bar observer and the keyboard tracker. This call
    // also ends the foreground and background observers, whose lambdas capture a bare this.
    NotificationCenter::defaultCenter().removeObserver(this);
    // Delayed calls such as the one made by didSendATTextViewAction() hold a bare this as well,
    // and must not run after this point.
    dispatch::cancelAll(this);
    if (WQMessageInputView* bar = m_container->messageInputView()) {
        bar->setDelegate(nullptr);
        if (bar->inputTextView()) {
            bar->inputTextView()->disconnect(this);
        }
    }
}

// The base shared by users of the photo picker. It returns a fresh value, so a caller can add its
// own limits without touching anyone else's.
RVPhotoPickerOptions WQMT_InputBarController::pickerOptions(RVPhotoPickerOptions::Type type) {
    RVPhotoPickerOptions options;
    options.type = type;
    options.clarityScale = 1.5;
    options.badgeNumColor = UIColorXXKit::textBlackColor();
    options.badgeNumDisableColor = UIColorXXKit::textDarkGrayColor();
    return options;
}

double WQMT_InputBarController::maxKeyboardHeight() {
    return g_maxKeyboardHeight;
}

// ---- Life cycle ----

void WQMT_InputBarController::viewDidLoad() {
    // Both flags prepare the first viewWillAppear(): one allows the single opening scroll, the
    // other lets didEnterForeground() past its guard so that the observers are installed.
    m_isFirstInit = true;
    m_isDidEnterBackgroundOrDisappear = true;
    if (WQMessageInputView* bar = inputView()) {
        connect(bar->inputTextView(), &WQAttributedTextView::contentHeightChanged, this,
                &WQMT_InputBarController::inputTextContentSizeChanged);
    }
    // The height is shared by all instances, so a newly loaded screen starts measuring again and
    // does not inherit the last one's keyboard.
    g_maxKeyboardHeight = 0;
    configToolbarBottomLayoutGuide();
    // Opening on the voice panel skips the slide. The type is stored first because later layout
    // reads it, and the layout is forced so the bar is sized even if the offset already has this
    // value.
    if (m_isShowVoiceDefalut) {
        m_container->setTextViewInputViewType(kVoice);
        setToolbarBottomLayoutGuideConstant(WQMT_ScrollViewController::kPanelHeight, true);
        showPanel(m_container->voiceRecordView(), true);
    }
}

// Foreground handling comes first, since it may move the bar and change the insets that the
// opening scroll depends on. Later appearances keep the reader's scroll position as far as this
// scroll is concerned.
void WQMT_InputBarController::viewWillAppear() {
    didEnterForeground();
    if (m_isFirstInit) {
        m_isFirstInit = false;
        firstScrollToBottomAnimated(false);
    }
}

// A one-time request for focus: the flag is cleared before the focus moves, so coming back to the
// screen does not take the focus again.
void WQMT_InputBarController::viewDidAppear() {
    if (m_isBecomeFirstResponder) {
        m_isBecomeFirstResponder = false;
        if (WQMessageInputView* bar = inputView()) {
            bar->inputTextView()->setFocus(Qt::OtherFocusReason);
        }
    }
}

void WQMT_InputBarController::viewDidLayoutSubviews() {
    // Full-screen input follows the view when the navigation bar leaves or comes back.
    if (m_isFullScreenInputState && std::abs(barHeightLimit() - m_container->inputBarHeight()) >= 1) {
        // Reached only when the height is off by 1 or more. applyBarHeight() itself asks for a
        // layout, so reacting to rounding differences could keep the two calling each other.
        applyBarHeight();
    }
}

void WQMT_InputBarController::viewWillDisappear() {
    didEnterBackGround();
}

// Two of these notifications lead to didEnterForeground() on a return to the app. The flag it
// checks turns the second one into a no-op, so observers are not added twice.
void WQMT_InputBarController::addForeBackgroundChangeNoti() {
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(AppState::WillResignActiveNotification, this,
                       [this](const Notification&) { didEnterBackGround(); });
    center.addObserver(AppState::WillEnterForegroundNotification, this,
                       [this](const Notification&) { didEnterForeground(); });
    center.addObserver(AppState::DidBecomeActiveNotification, this,
                       [this](const Notification&) { didEnterForeground(); });
}

// Used both for leaving the screen and for the app going inactive. With the tracker gone, keyboard
// changes in the meantime do not move the bar.
void WQMT_InputBarController::didEnterBackGround() {
    m_isDidEnterBackgroundOrDisappear = true;
    removeObservers();
}

void WQMT_InputBarController::didEnterForeground() {
    if (!m_isDidEnterBackgroundOrDisappear) {
        return;
    }
    m_isDidEnterBackgroundOrDisappear = false;
    // Keyboard frames are ignored until the user starts editing or switches a panel, so a keyboard
    // coming back by itself does not go through the frame handler's layout and scroll.
    m_isUserOperateWithKeyboard = false;
    addObservers();
    // Only an interrupted keyboard session is restored: the text view gets its focus back and the
    // bar goes straight to the remembered height without waiting for a frame event.
    if (m_container->textViewInputViewType() == kKeyboard) {
        if (WQMessageInputView* bar = inputView()) {
            bar->inputTextView()->setFocus(Qt::OtherFocusReason);
        }
        // The remembered height is already net of the bottom allowance, as the keyboard handler
        // stores it; taking the allowance off again would leave the bar under the keyboard.
        if (m_container->inputViewBottomLayoutConstraint() != g_maxKeyboardHeight) {
            setToolbarBottomLayoutGuideConstant(g_maxKeyboardHeight, false);
            scrollDelegateToBottom();
        }
    }
}

// Safe to call repeatedly, as m_isObserving makes later calls return. The tracker is attached to
// the screen's view, so nothing is installed before that view is loaded.
void WQMT_InputBarController::addObservers() {
    if (m_isObserving || !m_screen->isViewLoaded()) {
        return;
    }
    NotificationCenter::defaultCenter().addObserver(
        kStatusBarFrameChanged, this, [this](const Notification&) { configToolbarBottomLayoutGuide(); });
    m_keyboardTracker = new KeyboardTracker(m_screen->view());
    m_keyboardTracker->setHandler([this](const QRect& frame, bool opening, bool closing) {
        keyboardFrameChanged(frame, opening, closing);
    });
    m_isObserving = true;
}

void WQMT_InputBarController::removeObservers() {
    if (!m_isObserving) {
        return;
    }
    // Removal is by name on purpose: dropping every observer of this object would also lose the
    // notifications that bring it back to the foreground.
    NotificationCenter::defaultCenter().removeObserver(this, kStatusBarFrameChanged);
    delete m_keyboardTracker.data();
    m_isObserving = false;
}

// ---- Keyboard and panel layout ----

void WQMT_InputBarController::keyboardFrameChanged(const QRect& frame, bool opening, bool closing) {
    // Frames the user did not cause are dropped. Otherwise an opening frame of 336 with a bottom
    // allowance of 34 lifts the bar by 302, and a closing one gives 0.
    if (!m_isUserOperateWithKeyboard) {
        return;
    }
    double height = 0;
    if (opening) {
        height = frame.height() - m_container->bottomAllowance();
    } else if (closing) {
        // Only a keyboard that was the current input leaves the type at none. If a panel has just
        // replaced it, the panel's type is already stored and must survive the keyboard's closing.
        if (m_container->textViewInputViewType() == kKeyboard) {
            m_container->setTextViewInputViewType(kNone);
        }
    } else {
        return;
    }
    // Taking the larger value means that the 0 of a closing keyboard never wipes the height that
    // didEnterForeground() restores.
    g_maxKeyboardHeight = std::max(g_maxKeyboardHeight, height);
    setToolbarBottomLayoutGuideConstant(height, false);
    if (m_isShouldScrollWithDelegateMethod) {
        scrollDelegateToBottom();
    } else {
        firstScrollToBottomAnimated(false);
    }
}

// Derives the offset from the input type alone: the panel height for the three panels, the
// remembered height for the keyboard, and 0 when nothing is open.
void WQMT_InputBarController::configToolbarBottomLayoutGuide() {
    const unsigned type = m_container->textViewInputViewType();
    const double offset = (type == kEmoji || type == kMore || type == kVoice)
                              ? WQMT_ScrollViewController::kPanelHeight
                          : type == kKeyboard ? g_maxKeyboardHeight
                                              : 0;
    setToolbarBottomLayoutGuideConstant(offset, false);
}

// forceLayout is for callers that changed the bar's height but not its offset, such as growing
// text, where the comparison alone would skip the layout.
void WQMT_InputBarController::setToolbarBottomLayoutGuideConstant(double constant, bool forceLayout) {
    if (constant != m_container->inputViewBottomLayoutConstraint() || forceLayout) {
        m_container->setInputViewBottomLayoutConstraint(constant);
        applyBarHeight();
    }
    // Runs even when the offset is unchanged, and after applyBarHeight(), because it needs the new
    // bar height. A bar of 50 over an offset of 300 gives a bottom inset of 350.
    setTableViewInsetsTopValue(0, m_container->inputBarHeight() + constant);
}

// Both tables get the inset, whichever is showing, and a table not made yet is skipped.
void WQMT_InputBarController::setTableViewInsetsTopValue(double top, double bottom) {
    Q_UNUSED(top);
    for (UITableView* table : {m_container->messageTableView(), m_container->chatlistTableView()}) {
        if (table) {
            // The top belongs to the history loader's header.
            UIEdgeInsets insets = table->contentInset();
            insets.bottom = bottom;
            table->setContentInset(insets);
        }
    }
    if (RVButton* toggle = m_container->mSlidingBtn()) {
        const DeviceProfile& device = DeviceProfile::current();
        // Centres the button in the space left between the top bar and the input bar. With a
        // screen of 800, a top bar of 64, an allowance of 34 and an inset of 302, the centre is
        // 200, and a button 40 high sits at 180.
        const double centreY =
            (device.screenHeight - m_container->topBarHeight() - m_container->bottomAllowance() - bottom) / 2;
        toggle->move(toggle->x(), int(centreY - toggle->height() / 2.0));
    }
}

// The tallest bar that still fits under the top gap. For a view of 800 with a gap of 44, an
// allowance of 34 and an offset of 300, the limit is 422, so opening a keyboard or panel lowers
// it.
double WQMT_InputBarController::barHeightLimit() const {
    const double viewHeight = m_screen->view()->height();
    return viewHeight - m_container->fullScreenInputViewTopConstraint() - m_container->bottomAllowance() -
           m_container->inputViewBottomLayoutConstraint();
}

// The text height is raised to the minimum bar, then to the minimum with the reply strip if one is
// shown. The limit is applied last and so wins over both; in full screen it is the height itself.
void WQMT_InputBarController::applyBarHeight() {
    WQMessageInputView* bar = inputView();
    double height =
        std::max(m_container->inputTextViewConstraintHeight(), WQMT_ScrollViewController::kInputBarHeight);
    if (bar && bar->isReplyMessageState()) {
        height = std::max(height, WQMT_ScrollViewController::kInputBarHeight +
                                      WQMessageInputView::kReplyStripExtraHeight);
    }
    if (m_isFullScreenInputState) {
        height = barHeightLimit();
    } else {
        height = std::min(height, barHeightLimit());
    }
    m_container->setInputBarHeight(height);
    layoutIfNeeded(m_screen->view());
}

// With make false a panel that was never opened comes back as null, so closing panels does not
// create them. Keyboard and none have no panel and also give null.
QWidget* WQMT_InputBarController::panelOfType(unsigned type, bool make) {
    switch (type) {
    case kEmoji:
        return make ? m_container->emojiMenuView() : m_container->emojiMenuViewIfMade();
    case kMore:
        return make ? m_container->moreMenuView() : m_container->moreMenuViewIfMade();
    case kVoice:
        return make ? m_container->voiceRecordView() : m_container->voiceRecordViewIfMade();
    default:
        return nullptr;
    }
}

// Shows or closes one panel without touching the input type. Null is accepted, so the result of
// panelOfType() can be passed straight in.
void WQMT_InputBarController::showPanel(QWidget* panel, bool shown) {
    if (!panel) {
        return;
    }
    if (shown) {
        panel->show();
        closeOnEscape(panel);
    }
    UIView::setAlpha(panel, shown ? 1 : 0);
    // An open panel rests above the bottom allowance, a closed one is pushed down by its full
    // height. The widget itself stays visible here, so that the slide can be seen, and
    // hideClosedPanels() hides it later.
    m_container->setPanelBottomOffset(panel, shown ? -m_container->bottomAllowance()
                                                   : WQMT_ScrollViewController::kPanelHeight);
    layoutIfNeeded(m_screen->view());
    if (panel == m_container->moreMenuViewIfMade()) {
        emit morePanelShown(shown);
    }
}

// The caller stores the new input type beforehand when opening, as both the panel made here and
// switchPanels() are chosen from it. When hiding, the type must still be the old one, since it
// names the panel to close.
void WQMT_InputBarController::layoutOtherMenuViewHiden(bool hidden) {
    m_isUserOperateWithKeyboard = true;
    m_isShouldScrollWithDelegateMethod = true;
    // A panel shown for the first time is made before the slide, so that it slides from its
    // resting place.
    if (!hidden) {
        panelOfType(m_container->textViewInputViewType(), true);
    }
    // The completion runs after the slide, when the screen may be gone, hence the guarded pointer.
    UIView::animate(
        kSwitchSeconds, [&] { switchPanels(hidden); },
        [self = QPointer(this)](bool) {
            if (self) {
                self->hideClosedPanels();
            }
        });
    scrollDelegateToBottom();
}

void WQMT_InputBarController::switchPanels(bool hidden) {
    WQMessageInputView* bar = inputView();
    const unsigned type = m_container->textViewInputViewType();
    // Panels never shown have nothing to hide.
    if (hidden) {
        showPanel(panelOfType(type, false), false);
        if (bar && bar->inputTextView()->hasFocus()) {
            bar->inputTextView()->clearFocus();
        }
        // Set only after the panel was looked up by its type and the focus was dropped; clearing
        // it earlier would leave the open panel in place.
        m_container->setTextViewInputViewType(kNone);
    } else if (type == kKeyboard) {
        for (const unsigned panelType : {kEmoji, kMore, kVoice}) {
            showPanel(panelOfType(panelType, false), false);
        }
        // Editing that began with a tap already has the focus and arrives here through
        // inputTextViewDidBeginEditing(). The check avoids asking for it again.
        if (bar && !bar->inputTextView()->hasFocus()) {
            bar->inputTextView()->setFocus(Qt::OtherFocusReason);
        }
    } else {
        for (const unsigned panelType : {kEmoji, kMore, kVoice}) {
            if (panelType != type) {
                showPanel(panelOfType(panelType, false), false);
            }
        }
        showPanel(panelOfType(type, true), true);
        if (bar && bar->inputTextView()->hasFocus()) {
            bar->inputTextView()->clearFocus();
        }
    }
    // For the keyboard the offset is left to keyboardFrameChanged(), which knows the real frame.
    // Panels and the closed state have fixed offsets and are placed here, inside the animation.
    if (m_container->textViewInputViewType() != kKeyboard) {
        configToolbarBottomLayoutGuide();
    }
}

// An open panel lies over the chat: Escape closes it, and the focus goes back to the button that
// opened it, before a second Escape leaves the chat.
void WQMT_InputBarController::closeOnEscape(QWidget* panel) {
    WQMessageInputView* bar = inputView();
    if (!bar) {
        return;
    }
    QWidget* opener = panel == m_container->emojiMenuViewIfMade()  ? bar->faceBtn()
                      : panel == m_container->moreMenuViewIfMade() ? bar->moreBtn()
                                                                   : bar->audioBtn();
    // The handler stays with the panel, so both the bar's button and this object are held weakly.
    // The panel is closed before the focus moves, as closing also changes the focus.
    UIKeyboardNavigation::setEscape(panel, [self = QPointer(this), opener = QPointer<QWidget>(opener)] {
        if (self) {
            self->resetInputView();
        }
        if (opener) {
            UIKeyboardNavigation::shared().focus({opener, -1});
        }
    });
}

// A closed panel rests below the window, where Qt would still report it showing to a screen
// reader; it is hidden once its slide ends. The open panel is asked for again, as another tap
// may have opened one during the slide.
void WQMT_InputBarController::hideClosedPanels() {
    const unsigned type = m_container->textViewInputViewType();
    for (const unsigned panelType : {kEmoji, kMore, kVoice}) {
        QWidget* panel = panelOfType(panelType, false);
        if (panel && panelType != type) {
            panel->hide();
        }
    }
}

// Adds the change in the text's height to the stored height, so text going from 20 to 38 turns 60
// into 78. Changes up to the threshold are ignored, and shrinking stops at a floor that is chosen
// by whether the top menu shows.
void WQMT_InputBarController::inputTextContentSizeChanged(double newHeight, double oldHeight) {
    const double dh = newHeight - oldHeight;
    if (std::abs(dh) <= kTextGrowthThreshold) {
        return;
    }
    WQMessageInputView* bar = inputView();
    const double floor = bar && bar->topMenuDisplay() ? kMinimumBarHeightWithMenu : kMinimumBarHeight;
    m_container->setInputTextViewConstraintHeight(
        std::max(m_container->inputTextViewConstraintHeight() + dh, floor));
    setToolbarBottomLayoutGuideConstant(m_container->inputViewBottomLayoutConstraint(), true);
    scrollDelegateToBottom();
}

void WQMT_InputBarController::refreshInputMenuViewStatus() {
    WQMessageInputView* bar = inputView();
    if (!bar) {
        return;
    }
    // The state is read before and after the menu is rebuilt, and the height changes only if it
    // flipped. Repeated refreshes therefore do not add the menu's height again and again.
    const bool wasShown = bar->topMenuDisplay();
    bar->configInputTopMenuList({});
    if (WQMoreMenuView* panel = m_container->moreMenuViewIfMade()) {
        panel->reloadData();
    }
    if (wasShown == bar->topMenuDisplay()) {
        return;
    }
    m_container->setInputTextViewConstraintHeight(m_container->inputTextViewConstraintHeight() +
                                                  (bar->topMenuDisplay() ? kTopMenuHeight : -kTopMenuHeight));
    setToolbarBottomLayoutGuideConstant(m_container->inputViewBottomLayoutConstraint(), true);
    // A menu that appears covers the last rows, but a user who has dragged the list keeps their
    // place.
    if (!m_container->isUserDidDragged() && bar->topMenuDisplay()) {
        scrollDelegateToBottom();
    }
}

void WQMT_InputBarController::firstScrollToBottomAnimated(bool animated) {
    UITableView* table = m_container->messageTableView();
    if (!table || table->numberOfSections() == 0) {
        return;
    }
    // A short conversation stays at the top. With 50 for the bar, 64 for the top bar and a table
    // of 700, content of 500 makes 614 and is left alone, while 600 makes 714 and scrolls.
    const double height = table->contentSize().height();
    if (height + WQMT_ScrollViewController::kInputBarMinimumHeight + m_container->topBarHeight() >
        table->height()) {
        table->setContentOffset(QPointF(0, table->maximumContentOffset().y()), animated);
    }
}

void WQMT_InputBarController::scrollDelegateToBottom() {
    emit bottomWanted(false);
}

// With nothing open this returns at once, so it can be called for any tap on the chat. Button
// states are reset too, or a button would still look selected over a closed panel.
void WQMT_InputBarController::resetInputView() {
    if (m_container->textViewInputViewType() == kNone) {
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
    // This has to be stored before inputTextViewDidBeginEditing(), whose layout call reads the
    // type to decide that the panels must close.
    m_container->setTextViewInputViewType(kKeyboard);
    m_isUserOperateWithKeyboard = true;
}

void WQMT_InputBarController::inputTextViewDidBeginEditing(WQAttributedTextView* textView) {
    Q_UNUSED(textView);
    layoutOtherMenuViewHiden(false);
}

// Deselecting the button goes back to the keyboard, not to a closed bar. The more and emoji
// buttons follow the same pattern.
void WQMT_InputBarController::didSendVoiceAction(bool selected) {
    m_container->setTextViewInputViewType(selected ? kVoice : kKeyboard);
    layoutOtherMenuViewHiden(false);
}

void WQMT_InputBarController::didSelectedMultipleMediaAction(bool selected) {
    m_container->setTextViewInputViewType(selected ? kMore : kKeyboard);
    layoutOtherMenuViewHiden(false);
}

void WQMT_InputBarController::didSendFaceAction(bool selected) {
    m_container->setTextViewInputViewType(selected ? kEmoji : kKeyboard);
    layoutOtherMenuViewHiden(false);
    if (WQMessageInputView* bar = inputView()) {
        bar->inputTextView()->ensureCursorVisible();
    }
}

// Full screen takes the navigation bar and the back swipe away and brings them back on leaving.
// The top gap must be set before applyBarHeight(), because barHeightLimit() subtracts it.
void WQMT_InputBarController::inputTextViewDidFullScreenInputChanged(bool fullScreen) {
    m_isFullScreenInputState = fullScreen;
    m_screen->setInteractivePopDisabled(fullScreen);
    if (UINavigationController* navigation = m_screen->navigationController()) {
        navigation->setNavigationBarHidden(fullScreen, true);
    }
    m_container->setFullScreenInputViewTopConstraint(
        fullScreen ? (hasHomeIndicatorInset() ? kFullScreenTopHome : kFullScreenTop)
                   : WQMT_ScrollViewController::kInputBarLowestTop);
    applyBarHeight();
    if (QWidget* strip = m_container->fullScreenStatusView()) {
        strip->setVisible(fullScreen);
        strip->raise();
    }
    m_screen->setPreferredStatusBarStyle(fullScreen ? UIStatusBarStyle::Default
                                                    : UIStatusBarStyle::LightContent);
    if (!fullScreen) {
        if (WQMessageInputView* bar = inputView()) {
            bar->inputTextView()->ensureCursorVisible();
        }
        // applyBarHeight() does not touch the tables, so on the way back their insets are brought
        // in line with the smaller bar before the scroll.
        setTableViewInsetsTopValue(0, m_container->inputViewBottomLayoutConstraint() +
                                          m_container->inputBarHeight());
        scrollDelegateToBottom();
    }
}

// ---- Composing and sending text ----

void WQMT_InputBarController::didSendTextAction(const RichAttributedString& text) {
    sendNormalMessage(text, false);
}

// Sends nothing for empty text, a missing bar or a conversation without a partner, and in those
// cases leaves the typed text and the reply strip as they are.
void WQMT_InputBarController::sendNormalMessage(const RichAttributedString& text, bool isScreenShow) {
    Q_UNUSED(isScreenShow);
    WQMessageInputView* bar = inputView();
    if (text.isEmpty() || !bar || !m_conversation->chatUser()) {
        return;
    }
    std::optional<WQMessageSplitItem> quote;
    if (bar->isReplyMessageState() && bar->replyMessageLabel()->message()) {
        const RVMessageItem& quoted = *bar->replyMessageLabel()->message();
        // The quote is built before the reply state is removed, as it reads the message and its
        // text from the strip that is about to close.
        quote = WQComposerTextRules::quoteItem(quoted.fromId, quoted.msgid, quoted.msgTime,
                                               bar->replyMessageLabel()->contentS());
        didTextViewRemoveReplyMessageState();
        if (UITableView* table = m_container->messageTableView();
            table && table->contentInset().bottom > WQMessageInputView::kReplyStripExtraHeight) {
            setTableViewInsetsTopValue(0, table->contentInset().bottom -
                                              WQMessageInputView::kReplyStripExtraHeight);
        }
    }
    // The text and the bar's emoji list are turned into the message content before the bar is
    // emptied.
    const QString content = WQComposerTextRules::messageContent(text, bar->emojiFetchList(), quote);
    m_conversation->sendText(content);
    bar->inputTextView()->setAttributedText(RichAttributedString());
    // The text was replaced by code, so the bar is told by hand to update whatever depends on its
    // content. The emoji handlers do the same.
    bar->textViewDidChange();
    updateEmojiDeleteButton();
}

void WQMT_InputBarController::configComposeApplyMessage(const Message& message) {
    WQMessageInputView* bar = inputView();
    if (!bar || !message) {
        return;
    }
    bar->replyMessageLabel()->setMessage(message);
    // Choosing another message while already replying only swaps the quoted message; adding the
    // strip's height again would make the bar grow with each choice.
    if (!bar->isReplyMessageState()) {
        bar->configComposeApplyMessageState(true, m_container->inputTextViewConstraintHeight());
        m_container->setInputTextViewConstraintHeight(m_container->inputTextViewConstraintHeight() +
                                                      WQMessageInputView::kReplyStripExtraHeight);
        setToolbarBottomLayoutGuideConstant(m_container->inputViewBottomLayoutConstraint(), true);
    }
}

void WQMT_InputBarController::didTextViewRemoveReplyMessageState() {
    WQMessageInputView* bar = inputView();
    // Only a bar in the reply state gives its strip's height back; a conversation that opens
    // without one would otherwise shrink the bar below its minimum.
    if (!bar || !bar->isReplyMessageState()) {
        return;
    }
    m_container->setInputTextViewConstraintHeight(
        std::max(m_container->inputTextViewConstraintHeight() - WQMessageInputView::kReplyStripExtraHeight,
                 kMinimumBarHeight));
    // The bar is given the height without the strip, just as on entering the state. The state must
    // be off before the layout, since applyBarHeight() keeps room for the strip as long as it is
    // on.
    bar->configComposeApplyMessageState(false, m_container->inputTextViewConstraintHeight());
    setToolbarBottomLayoutGuideConstant(m_container->inputViewBottomLayoutConstraint(), true);
}

void WQMT_InputBarController::didSendATTextViewAction() {
    // Other chat types ignore the sign. The delayed call is tied to this object, so the
    // destructor's cancelAll() can drop it.
    if (m_conversation->chatType() == 2) {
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
    Q_UNUSED(textView);
}

void WQMT_InputBarController::didRecentEmotionViewShow(bool selected) {
    emit recentEmojiShown(selected);
}

// The quoted message is not looked for in the history: a tap on the strip does nothing.
void WQMT_InputBarController::didRecognizedTapReplyMesssageAct() {}

// The groups are kept even when there is no keyboard yet, and setUpEmojiKeyboard() hands them over
// later. Groups and keyboard can thus arrive in either order.
void WQMT_InputBarController::configEmojiGroups(const WQEmojiGroupList& groups) {
    m_emojiGroups = groups;
    if (WQEmojiMenuView* keyboard = m_container->emojiMenuViewIfMade()) {
        keyboard->setEmojiGroupData(groups);
        updateEmojiDeleteButton();
    }
}

// The keyboard is made on its first show: the groups that came before it are its own from the start.
void WQMT_InputBarController::setUpEmojiKeyboard(WQEmojiMenuView* keyboard) {
    keyboard->setDelegate(this);
    if (!m_emojiGroups.isEmpty()) {
        keyboard->setEmojiGroupData(m_emojiGroups);
    }
    updateEmojiDeleteButton();
}

void WQMT_InputBarController::emojiKeyboard(WQEmojiMenuView* keyboard,
                                            const std::shared_ptr<const WQEmoji>& item) {
    Q_UNUSED(keyboard);
    WQMessageInputView* bar = inputView();
    // Only two types are accepted: type 0 goes in by its name and type 1 by its path, with the
    // flag set. Anything else is ignored and not recorded as used.
    if (!item || !bar || (item->type != 0 && item->type != 1)) {
        return;
    }
    bar->appenEmoji(item->type == 0 ? item->emojiName : item->emojiPath(), item->type == 1);
    bar->textViewDidChange();
    // The item is shared and const, so the helper gets a copy of its own.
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
        // Full-screen input is left first, so the chat is visible again when the message goes out.
        bar->resetFullScreenInputStatus();
        sendNormalMessage(bar->inputTextView()->attributedText(), false);
    }
}

// Deleting is offered only while there is text. Each path here that changes the text by code calls
// this; before the keyboard exists it does nothing.
void WQMT_InputBarController::updateEmojiDeleteButton() {
    WQMessageInputView* bar = inputView();
    if (WQEmojiMenuView* keyboard = m_container->emojiMenuViewIfMade(); keyboard && bar) {
        keyboard->configEmojiDeleteBtnShow(bar->inputTextView()->textLength() > 0);
    }
}

// ---- More panel ----

void WQMT_InputBarController::didClickMoreMenuFunctionItem(const WQMoreMenuItem& item) {
    // Sent before the choice is handled, and also for types the switch does not know, so listeners
    // hear of it before another screen opens.
    emit morePanelItemChosen();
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
        // A screen of the wrong type has no owner yet, so it is deleted here; a null one is fine
        // to delete. The other panel actions do the same.
        delete screen;
        return;
    }
    RVPhotoPickerOptions options = WQMT_InputBarController::pickerOptions(RVPhotoPickerOptions::kTypeBoth);
    options.maxNum = 22;
    options.videoMaxNum = 9;
    options.videoMaxDuration = 7200;
    options.videoMinDuration = 2;
    options.photoCanEdit = true;
    options.videoCanEdit = false;
    options.isSendWithoutOperation = true;
    picker->setOptions(options);
    // The picker can outlive this object, so the blocks it gets check a weak pointer before they
    // send.
    picker->setSendPickedMediaBlock(sendPickedMediaBlock());
    picker->setSendEditedPhotoBlock(sendEditedPhotoBlock());
    m_screen->presentViewController(new RVNavigationController(screen), true);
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
    // The weak pointer is checked twice: when the document picker is asked for, and again when the
    // user has chosen, which may be much later.
    picker->setSelectICloudFileBlock([weak] {
        if (!weak) {
            return;
        }
        RVDocumentManager::shared().pickerICloundFile(
            [weak](const QString& path, const QString& filename, qint64 size, const QString& source) {
                // The bubble shows at once: a document still to be copied is copied by the
                // send line, which remembers where it came from.
                if (weak) {
                    weak->m_conversation->sendFile(RVMessageKind::File, filename, path, size, 0, 0, source);
                }
            },
            weak->m_screen);
    });
    m_screen->presentViewController(new RVNavigationController(screen), true);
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
        if (weak) {
            // Asks for the bottom once the camera is gone, whether or not anything was captured.
            emit weak->bottomWanted(true);
        }
    });
    m_screen->presentViewController(screen, true);
}

void WQMT_InputBarController::didClickMoreTypeLocation() {
    UIViewController* screen = RVScreenRegistry::create(QStringLiteral("RVLocationSearchController"));
    auto* places = dynamic_cast<RVLocationSearchScreen*>(screen);
    // This screen is pushed, not presented, so without a navigation controller there is nowhere to
    // show it and it is deleted.
    if (!places || !m_screen->navigationController()) {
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
    m_screen->navigationController()->pushViewController(screen, true);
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

// Each item becomes its own message, in the order picked; an empty list sends nothing.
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
        m_conversation->sendFile(type, item.filename, item.filepath, item.filesize,
                                 int(item.imageSize.width()), int(item.imageSize.height()),
                                 item.localIdentifier, isOriginal);
    }
}

// An edited photo goes out as a picture whatever its size, unlike one from didSendPhotoList().
void WQMT_InputBarController::didSendEditPhoto(const RVPickedMedia& photo, int messageType) {
    Q_UNUSED(messageType);
    m_conversation->sendFile(RVMessageKind::Picture, photo.filename, photo.filepath, photo.filesize,
                             int(photo.imageSize.width()), int(photo.imageSize.height()));
}

void WQMT_InputBarController::sendMessage(const WQCaptureMediaItem& item) {
    if (!m_conversation->chatUser()) {
        return;
    }
    if (item.type != WQCaptureMediaItem::Photo) {
        // The URL may or may not have a file scheme; toLocalFile() is used for the first case and
        // the bare path for the second.
        const QString path = item.filePath.isLocalFile() ? item.filePath.toLocalFile() : item.filePath.path();
        m_conversation->sendFile(RVMessageKind::ShortVideo, QFileInfo(path).fileName(), path,
                                 qint64(item.fileSize), int(item.resolution.width()),
                                 int(item.resolution.height()));
        return;
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    item.captureImage.save(&buffer, "JPG", 80);
    // bounded(9) gives 0 to 8, so the name passed on is for example IMG_0004.JPG. With so few
    // values, telling pictures apart is left to createHashName().
    const QString name = WQMessageUtility::createHashName(
        QStringLiteral("IMG_000%1.JPG").arg(QRandomGenerator::global()->bounded(9)));
    const QString path = WQMessageUtility::saveImageData(jpeg, name);
    const QByteArray small = RVImageHelper::rv_compressImage(item.captureImage, 150);
    // The small image is saved under the same name as the full one. If compressing yields nothing
    // it is skipped, and the picture is still sent.
    if (!small.isEmpty()) {
        WQMessageUtility::saveSmallImageData(small, name);
    }
    // The size is in device-independent pixels: an image of 3000 by 2000 with a pixel ratio of 2
    // is sent as 1500 by 1000. The byte count is that of the encoded JPEG.
    const QSize size = item.captureImage.deviceIndependentSize().toSize();
    m_conversation->sendFile(RVMessageKind::Picture, name, path, jpeg.size(), size.width(), size.height());
}

void WQMT_InputBarController::sendFileMessages(const QList<std::shared_ptr<RVMessageItem>>& files) {
    for (const auto& file : files) {
        // Null entries are skipped, and the rest are still sent in order.
        if (file) {
            m_conversation->sendCopyOf(*file);
        }
    }
}

void WQMT_InputBarController::sendLocation(double latitude, double longitude, const QString& name,
                                           const QString& address) {
    m_conversation->sendLocation(latitude, longitude, name, address);
}

// ---- Voice ----

void WQMT_InputBarController::didCancelRecordingVoice(const Message& message) {
    // The row goes first and the scroll follows a moment later. The row count is read again then,
    // so with 12 rows left it goes to row 11, and an emptied table is not scrolled.
    m_conversation->remove(message);
    QPointer<WQMT_InputBarController> weak(this);
    dispatch::mainAfter(
        0.1,
        [weak] {
            UITableView* table = weak ? weak->m_container->messageTableView() : nullptr;
            if (table && table->numberOfSections() > 0 && table->numberOfRowsInSection(0) > 0) {
                table->scrollToRowAtIndexPath(IndexPath::forRow(table->numberOfRowsInSection(0) - 1, 0),
                                              UITableViewScrollPosition::Bottom, false);
            }
        },
        this);
}

// ---- Misc ----

qint64 WQMT_InputBarController::currentUserID() const {
    // The id comes from the partner's groupId field; 0 stands for no conversation partner.
    return m_conversation->chatUser() ? m_conversation->chatUser()->groupId : 0;
}

bool WQMT_InputBarController::isVoiceRead(const Message& message) const {
    // A null message counts as unread.
    return message && message->isRead;
}

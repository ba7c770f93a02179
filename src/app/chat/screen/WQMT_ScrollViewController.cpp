/*
 * Builds a chat screen's views inside another controller's view and turns scroll events into
 * requests for older messages. The work starts in viewDidLoad, whose steps depend on one another:
 * container, tables, toggle button, colours, then the input bar and the views tied to it. Panels,
 * the edit bar and the new-message button wait for the first call of their getters and stay null
 * until the screen's view is loaded. Scrolling near or past the top notes the reading position,
 * raises m_isLoading and emits olderMessagesWanted. Whoever answers must finish with
 * getMoreMsgDoneWithNeedRemeberContentOffset or hideFreshView, because while m_isLoading stays set
 * no further page is asked for.
 */
#include "WQMT_ScrollViewController.h"

#include "ChatConversation.h"
#include "UIFontCustomFont.h"

#include "ConstraintMaker.h"
#include "DeviceProfile.h"
#include "Dispatch.h"
#include "ImageAssets.h"
#include "KeyboardManager.h"
#include "NotificationCenter.h"
#include "RVButton.h"
#include "RVChatVoiceRecording.h"
#include "RVContactItem.h"
#include "RVMenuCtlView.h"
#include "RVMessageItem.h"
#include "RVVoiceRecorderView.h"
#include "UIAccessibility.h"
#include "UIActivityIndicatorView.h"
#include "UIColorXXKit.h"
#include "UIImageView.h"
#include "UIKeyboardNavigation.h"
#include "UINavigationBar.h"
#include "UINavigationController.h"
#include "UINavigationItem.h"
#include "UIScrollView.h"
#include "UITableView.h"
#include "UIView.h"
#include "UserDefaults.h"
#include "WQBaseMessageCell.h"
#include "WQChatEditBar.h"
#include "WQEmojiDataManager.h"

#include <QLabel>

#include <cmath>

bool hasHomeIndicatorInset() {
    return DeviceProfile::current().hasBottomInset();
}

// The screen becomes the QObject parent and so owns this object. No view is touched here; building
// waits for viewDidLoad, which leaves time to set the allows flags.
WQMT_ScrollViewController::WQMT_ScrollViewController(UIViewController* screen, ChatConversation* conversation)
    : QObject(screen), m_screen(screen), m_conversation(conversation) {
    scrollCtlCommonInit();
}

WQMT_ScrollViewController::~WQMT_ScrollViewController() {
    // Drops the pending settle task that scrollViewDidScroll scheduled with this object as its
    // owner.
    dispatch::cancelAll(this);
    if (m_tableViewContainer) {
        UserDefaults& defaults = UserDefaults::standard();
        // The toggle's state is read back from the container's position: any x other than 54
        // counts as open. configSlidingImageView reads the same key the next time a chat is built.
        defaults.setBool(kOpenSideListKey, m_tableViewContainer->contentOffset().x() != kSideListWidth);
        defaults.synchronize();
    }
    // The tables and the container belong to the screen's view tree, not to this object, so they
    // are detached rather than deleted; otherwise they could call back into a destroyed object.
    if (m_messageTableView) {
        m_messageTableView->setDelegate(nullptr);
        m_messageTableView->setDataSource(nullptr);
    }
    if (m_chatlistTableView) {
        m_chatlistTableView->setDelegate(nullptr);
        m_chatlistTableView->setDataSource(nullptr);
    }
    if (m_tableViewContainer) {
        m_tableViewContainer->setDelegate(nullptr);
    }
    // The input bar is deleted here explicitly. The QPointer is null if the view tree has already
    // destroyed it, and deleting null does nothing.
    delete m_messageInputView.data();
}

void WQMT_ScrollViewController::scrollCtlCommonInit() {
    m_allowsSendVoice = true;
    m_allowsSendMultiMedia = true;
    m_allowsSendFace = true;
    m_allowSideMenu = true;
    m_allowsChatlistDisplay = false;
}

double WQMT_ScrollViewController::bottomAllowance() const {
    return hasHomeIndicatorInset() ? 34 : 0;
}

double WQMT_ScrollViewController::topBarHeight() const {
    return hasHomeIndicatorInset() ? 88 : 64;
}

// ---- Building the view ----

void WQMT_ScrollViewController::viewDidLoad() {
    initilzer();
}

// Order matters. The tables and the toggle button are children of the container's content view,
// and setColors dereferences the container and both tables without checks, so all of them must
// exist first.
void WQMT_ScrollViewController::initilzer() {
    const DeviceProfile& device = DeviceProfile::current();
    QWidget* root = m_screen->view();
    createTableViewContainer();
    chatlistTableView();
    createMessageTableView();
    configSlidingImageView();
    setColors();

    m_inputFillerView = new QWidget(root);
    UIView::setBackgroundColor(m_inputFillerView, UIColorXXKit::chatBackgroundColor());

    // Called for its side effect: it fills m_messageInputView, which the filler's top constraint
    // below refers to. The filler then covers whatever lies between the bar's bottom and the
    // screen's bottom, also when the bar is lifted.
    messageInputView();
    makeConstraints(m_inputFillerView, [this](ConstraintMaker& make) {
        make.left().right().bottom().equalToSuperview();
        make.top().equalTo(m_messageInputView, ConstraintAttribute::Bottom);
    });
    layoutInputBar();
    m_inputTextViewConstraintHeight = kInputBarMinimumHeight;

    m_homendicatorView = new QWidget(root);
    UIView::setBackgroundColor(m_homendicatorView, UIColorXXKit::chatBackgroundColor());
    const double allowance = bottomAllowance();
    makeConstraints(m_homendicatorView, [allowance](ConstraintMaker& make) {
        make.left().right().bottom().equalToSuperview();
        make.height().equalTo(allowance);
    });
    (void)device;
}

void WQMT_ScrollViewController::createTableViewContainer() {
    if (m_tableViewContainer) {
        return;
    }
    const DeviceProfile& device = DeviceProfile::current();
    m_tableViewContainer = new UIScrollView(m_screen->view());
    m_tableViewContainer->setGeometry(0, 0, device.screenWidth, int(device.screenHeight - topBarHeight()));
    // The user cannot pan the container sideways; it moves when the toggle button sets its content
    // offset.
    m_tableViewContainer->setScrollEnabled(false);
    m_tableViewContainer->setBounces(false);
    m_tableViewContainer->setShowsHorizontalScrollIndicator(false);
    m_tableViewContainer->setShowsVerticalScrollIndicator(false);
    m_tableViewContainer->setContentSize(QSizeF(device.screenWidth + kSideListWidth, 0));
    // Offset 54 puts the side list just beyond the left edge, and offset 0 brings it into view.
    // configSlidingImageView may change this at once from the stored setting.
    m_tableViewContainer->setContentOffset(QPointF(kSideListWidth, 0));
    m_inputViewBottomLayoutConstraint = 0;
    makeConstraints(m_tableViewContainer, [](ConstraintMaker& make) { make.edges().equalToSuperview(); });
}

// Needs the container, whose content view becomes the parent, so it must not be called before
// viewDidLoad has made it.
UITableView* WQMT_ScrollViewController::chatlistTableView() {
    if (!m_chatlistTableView) {
        m_chatlistTableView = new UITableView(UITableViewStyle::Plain, m_tableViewContainer->contentView());
        m_chatlistTableView->setObjectName(QStringLiteral("chatlistTableView"));
        m_chatlistTableView->setProperty("tag", kChatlistTableTag);
        m_chatlistTableView->setShowsHorizontalScrollIndicator(false);
        m_chatlistTableView->setShowsVerticalScrollIndicator(false);
        m_chatlistTableView->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
        m_chatlistTableView->setEstimatedRowHeight(0);
        m_chatlistTableView->setSectionFooterHeight(0);
        // The container still rests at x = 54 on the first call, so the new list starts hidden.
        showSideListWhileScrolledIn();
        layoutContainerContent();
    }
    return m_chatlistTableView;
}

void WQMT_ScrollViewController::createMessageTableView() {
    if (m_messageTableView) {
        return;
    }
    m_messageTableView = new UITableView(UITableViewStyle::Plain, m_tableViewContainer->contentView());
    m_messageTableView->setObjectName(QStringLiteral("messageTableView"));
    m_messageTableView->setProperty("tag", kMessageTableTag);
    m_messageTableView->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    m_messageTableView->setEstimatedRowHeight(0);
    m_messageTableView->setSectionHeaderHeight(0);
    m_messageTableView->setSectionFooterHeight(0);
    m_messageTableView->setAlwaysBounceVertical(true);
    // A long chat would otherwise keep Tab from the composer below it.
    UIKeyboardNavigation::setRowsAreOneStop(m_messageTableView);
    m_messageTableView->show();
    // Gives the table its frame now instead of leaving it without one until the next
    // viewDidLayoutSubviews.
    layoutContainerContent();
}

// The container's content is as wide as the screen plus the side list and as tall as the
// container; both tables follow its height down to the home indicator's allowance, which the
// bar and its insets are measured from (rows there would lie under the bar).
void WQMT_ScrollViewController::layoutContainerContent() {
    if (!m_tableViewContainer) {
        return;
    }
    const int width = m_tableViewContainer->width();
    // With a container of 390 by 756 and a 34-point allowance the height is 722: the content
    // becomes 444 by 722, the side list spans x 0 to 54 and the message table x 54 to 444. The
    // lower bound of 0 covers a container shorter than the allowance.
    const int height = std::max(0, m_tableViewContainer->height() - int(bottomAllowance()));
    m_tableViewContainer->setContentSize(QSizeF(width + kSideListWidth, height));
    if (m_chatlistTableView) {
        m_chatlistTableView->setGeometry(0, 0, int(kSideListWidth), height);
    }
    if (m_messageTableView) {
        m_messageTableView->setGeometry(int(kSideListWidth), 0, width, height);
    }
    if (m_slidingBtn) {
        // Just the left edge is pinned to the side list's right edge; the button keeps its size
        // and vertical position.
        QRect frame = m_slidingBtn->geometry();
        frame.moveLeft(int(kSideListWidth));
        m_slidingBtn->setGeometry(frame);
    }
}

void WQMT_ScrollViewController::viewDidLayoutSubviews() {
    layoutContainerContent();
}

void WQMT_ScrollViewController::setColors() {
    const QColor top = UIColorXXKit::chatTopBackgroundColor();
    UIView::setBackgroundColor(m_screen->view(), top);
    m_messageTableView->setBackgroundColor(top);
    m_chatlistTableView->setBackgroundColor(top);
    m_tableViewContainer->setBackgroundColor(Qt::white);
}

// Panels rest 240 points below the view's bottom, hidden, until the input-bar layer shows them
// and moves them up. A panel is made as it is first shown, later than the views over it: it goes
// under the bar, where its slide passes, and starts from its resting place without a layout pass.
void WQMT_ScrollViewController::placeBottomPanel(QWidget* panel) {
    const QWidget* root = m_screen->view();
    panel->setGeometry(0, root->height(), root->width(), int(kPanelHeight));
    // The bar may already be gone, in which case the panel keeps its place in the stacking order.
    if (m_messageInputView) {
        panel->stackUnder(m_messageInputView);
    }
    // These constraints describe the same place as the frame set above. In a 700-point-high root
    // the panel spans 700 to 940, so its bottom is 240 below the root's. setPanelBottomOffset
    // later changes the bottom constraint alone and relies on the others made here.
    makeConstraints(panel, [](ConstraintMaker& make) {
        make.left().right().equalToSuperview();
        make.height().equalTo(kPanelHeight);
        make.bottom().equalToSuperview().offset(kPanelHeight);
    });
    panel->hide();
}

// A positive offset pushes the panel down: 240 hides it below the view and 0 sets it flush with
// the bottom. Null is ignored, so the result of an IfMade getter can be passed straight in.
// Visibility is not changed here.
void WQMT_ScrollViewController::setPanelBottomOffset(QWidget* panel, double offset) {
    if (!panel) {
        return;
    }
    updateConstraints(panel,
                      [offset](ConstraintMaker& make) { make.bottom().equalToSuperview().offset(offset); });
}

QWidget* WQMT_ScrollViewController::voiceRecordView() {
    if (!m_voiceRecordView && m_screen->isViewLoaded()) {
        auto* panel = new RVVoiceRecorderView(m_screen->view());
        panel->setAccessibleName(QStringLiteral("语音面板"));
        placeBottomPanel(panel);
        // Must be stored before registerVoice, which returns without doing anything while this
        // member is null.
        m_voiceRecordView = panel;
        registerVoice();
    }
    return m_voiceRecordView;
}

WQEmojiMenuView* WQMT_ScrollViewController::emojiMenuView() {
    if (!m_emojiMenuView && m_screen->isViewLoaded()) {
        m_emojiMenuView = new WQEmojiMenuView(m_screen->view());
        placeBottomPanel(m_emojiMenuView);
        // Emitted last, when the member is set and the panel is in place. A slot that calls
        // emojiMenuView() therefore gets this panel instead of starting a second one.
        emit emojiMenuViewMade(m_emojiMenuView);
    }
    return m_emojiMenuView;
}

WQMoreMenuView* WQMT_ScrollViewController::moreMenuView() {
    if (!m_moreMenuView && m_screen->isViewLoaded()) {
        m_moreMenuView = new WQMoreMenuView(m_screen->view());
        m_moreMenuView->setDataSource(WQEmojiDataManager::sharedEmojiManager().moreMenuDataSource());
        // Item taps come back through didClickMoreMenuFunctionItem, which passes them on as
        // moreMenuItemTapped.
        m_moreMenuView->setDelegate(this);
        placeBottomPanel(m_moreMenuView);
    }
    return m_moreMenuView;
}

WQMessageInputView* WQMT_ScrollViewController::messageInputView() {
    // The flag, not the pointer, decides whether to build. Once the bar has been destroyed the
    // QPointer is null but the flag stays set, so a late call returns null instead of putting a
    // new bar into a closing screen.
    if (!m_isMessageInputViewInit && m_screen->isViewLoaded()) {
        m_isMessageInputViewInit = true;
        QWidget* root = m_screen->view();
        auto* bar = new WQMessageInputView;
        bar->setObjectName(QStringLiteral("messageInputView"));
        bar->setGeometry(0, root->height() - int(kInputBarHeight), root->width(), int(kInputBarHeight));
        bar->setAllowsTopLineView(true);
        // The three permissions are copied into the bar at this moment. This class's setters
        // merely store their value, so changing one afterwards does not reach the bar.
        bar->setAllowsSendFace(m_allowsSendFace);
        bar->setAllowsSendVoice(m_allowsSendVoice);
        bar->setAllowsSendMultiMedia(m_allowsSendMultiMedia);
        // Qt hides a widget when its parent changes, so show() has to come after this call.
        bar->setParent(root);
        bar->show();
        bar->raise();
        m_messageInputView = bar;
    }
    return m_messageInputView;
}

void WQMT_ScrollViewController::setInputBarHeight(double height) {
    // Heights under 53 are raised to 53: asking for 40 gives 53, asking for 90 gives 90.
    m_inputBarHeight = std::max(height, kInputBarMinimumHeight);
    layoutInputBar();
}

// Applies the stored layout values. The setters for the bottom distance and the top limit change
// no view by themselves, so their caller has to run this, or setInputBarHeight, for the bar to
// move.
void WQMT_ScrollViewController::layoutInputBar() {
    if (!m_messageInputView) {
        return;
    }
    // Negative offsets lift the bar. With an allowance of 34 and a stored distance of 0 the bar's
    // bottom is 34 points above the view's bottom; with a distance of 240, the height of a panel,
    // it is 274 above.
    const double bottom = -(bottomAllowance() + m_inputViewBottomLayoutConstraint);
    const double height = m_inputBarHeight;
    const double lowestTop = m_fullScreenInputViewTopConstraint;
    // The constraints are rebuilt as a whole, so no earlier offset, height or top limit stays
    // behind to conflict with the new ones.
    remakeConstraints(m_messageInputView, [bottom, height, lowestTop](ConstraintMaker& make) {
        make.left().right().equalToSuperview();
        make.bottom().equalToSuperview().offset(bottom);
        make.height().equalTo(height);
        make.top().greaterThanOrEqualTo(lowestTop);
    });
}

// The panel's recording moments reach the later layers through the container's delegate: the
// placeholder row, the finished message to send and the withdrawn placeholder.
void WQMT_ScrollViewController::registerVoice() {
    // One recorder serves the panel for its whole life; a second call would otherwise install
    // another set of hooks and handle each recording twice.
    if (m_voiceRecording || !m_voiceRecordView) {
        return;
    }
    RVChatVoiceRecording::Hooks hooks;
    hooks.chatUser = [this] { return m_conversation->chatUser(); };
    hooks.insertOneDataMessage = [this](const RVChatVoiceRecording::Message& message) {
        m_conversation->append(message, true);
    };
    hooks.didEndRecordingVoice = [this](const RVChatVoiceRecording::Message& message) {
        m_conversation->send(message);
    };
    hooks.didCancelRecordingVoice = [this](const RVChatVoiceRecording::Message& message) {
        emit voiceRecordingCancelled(message);
    };
    m_voiceRecording = new RVChatVoiceRecording(std::move(hooks), this);
    // The cast holds because voiceRecordView() is the one place that sets this member, and it
    // stores an RVVoiceRecorderView.
    m_voiceRecording->installOn(static_cast<RVVoiceRecorderView*>(m_voiceRecordView));
}

QWidget* WQMT_ScrollViewController::fullScreenStatusView() {
    if (!m_fullScreenStatusView && m_screen->isViewLoaded()) {
        m_fullScreenStatusView = new QWidget(m_screen->view());
        UIView::setBackgroundColor(m_fullScreenStatusView, UIColorXXKit::chatBackgroundColor());
        const double height = hasHomeIndicatorInset() ? 44 : 20;
        makeConstraints(m_fullScreenStatusView, [height](ConstraintMaker& make) {
            make.top().left().right().equalToSuperview();
            make.height().equalTo(height);
        });
        m_fullScreenStatusView->show();
    }
    return m_fullScreenStatusView;
}

// The label has no parent until showNoMsgLabel hands it to the table. It is held by a QPointer, so
// if it is destroyed as a table header the next call makes a new one.
QLabel* WQMT_ScrollViewController::noMessageLabel() {
    if (!m_noMessageLabel) {
        const int width =
            m_messageTableView ? m_messageTableView->width() : DeviceProfile::current().screenWidth;
        auto* label = new QLabel(kNoMoreMessages);
        label->resize(width, 40);
        label->setAlignment(Qt::AlignCenter);
        label->setFont(UIFontCustomFont::systemFontOfSize(14));
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, QColor(182, 181, 188));
        label->setPalette(palette);
        m_noMessageLabel = label;
    }
    return m_noMessageLabel;
}

void WQMT_ScrollViewController::showNoMsgLabel() {
    m_messageTableView->setTableHeaderView(noMessageLabel());
}

void WQMT_ScrollViewController::hideNoMsgLabel() {
    if (m_noMessageLabel) {
        // The label is taken off the table before it is deleted, so the table is not left with a
        // dead header. If the table destroyed it on removal, the QPointer is null and the delete
        // does nothing.
        if (m_messageTableView->tableHeaderView() == m_noMessageLabel) {
            m_messageTableView->setTableHeaderView(nullptr);
        }
        delete m_noMessageLabel.data();
    }
    // Any other header goes too, including the loading header, so the table ends up with none.
    if (m_messageTableView->tableHeaderView()) {
        m_messageTableView->setTableHeaderView(nullptr);
    }
}

QWidget* WQMT_ScrollViewController::freshView() {
    if (!m_freshView) {
        auto* header = new QWidget;
        header->resize(DeviceProfile::current().screenWidth, int(kFreshHeaderHeight));
        // Must be set before freshActiveView() runs, because that method asks freshView() for its
        // parent; with the member still null the two would call each other without end.
        m_freshView = header;
        m_freshActiveView = nullptr;
        freshActiveView();
    }
    return m_freshView;
}

UIActivityIndicatorView* WQMT_ScrollViewController::freshActiveView() {
    if (!m_freshActiveView) {
        auto* indicator = new UIActivityIndicatorView(UIActivityIndicatorViewStyle::Gray, freshView());
        indicator->setGeometry(int(DeviceProfile::current().screenWidth * 0.5), 15, 20, 20);
        m_freshActiveView = indicator;
    }
    return m_freshActiveView;
}

// Usable after viewDidLoad, since the message table is dereferenced unchecked. The side list and
// the container keep the colours from setColors.
void WQMT_ScrollViewController::setBackgroundColor(const QColor& color) {
    UIView::setBackgroundColor(m_screen->view(), color);
    m_messageTableView->setBackgroundColor(color);
}

void WQMT_ScrollViewController::setBackgroundImage(const QImage& image) {
    // The old picture goes first in both cases. Deleting it clears the QPointer, so a null image
    // leaves no picture and the flag off.
    delete m_backgroundImageView.data();
    if (image.isNull()) {
        m_isChatBackgroundSkinEnable = false;
        return;
    }
    auto* background = new UIImageView(image, m_messageTableView);
    background->setContentMode(UIViewContentMode::ScaleAspectFill);
    background->setGeometry(m_messageTableView->rect());
    // The picture is a child of the table, so it is sent behind its siblings to keep from covering
    // the rows.
    background->lower();
    background->show();
    m_backgroundImageView = background;
    m_isChatBackgroundSkinEnable = true;
}

// ---- Life cycle ----

void WQMT_ScrollViewController::viewWillAppear() {
    // This is a switch on a shared object: it stays off while the chat is on screen and
    // viewWillDisappear turns it on again. The two calls must stay paired, or other screens
    // inherit the wrong setting.
    KeyboardManager::shared().setEnabled(false);
    if (UINavigationController* navigation = m_screen->navigationController()) {
        navigation->setNavigationBarHidden(false, false);
        navigation->navigationBar()->setBarTintColor(UIColorXXKit::chatTopBackgroundColor());
    }
    m_isViewWillDisappear = false;
}

void WQMT_ScrollViewController::viewDidAppear() {
    if (UINavigationController* navigation = m_screen->navigationController()) {
        navigation->navigationBar()->setBarTintColor(UIColorXXKit::chatTopBackgroundColor());
    }
    m_isViewDidAppear = true;
}

void WQMT_ScrollViewController::viewWillDisappear() {
    KeyboardManager::shared().setEnabled(true);
    if (UINavigationController* navigation = m_screen->navigationController()) {
        navigation->navigationBar()->setBarTintColor(UIColorXXKit::chatTopBackgroundColor());
    }
    // Set when leaving starts and cleared by the next viewWillAppear, while m_isViewDidAppear
    // stays true until viewDidDisappear. During the leaving transition both flags are therefore
    // true.
    m_isViewWillDisappear = true;
}

void WQMT_ScrollViewController::viewDidDisappear() {
    m_isViewDidAppear = false;
}

void WQMT_ScrollViewController::didClickMoreMenuFunctionItem(const WQMoreMenuItem& item) {
    emit moreMenuItemTapped(item);
}

// ---- Side list toggle ----

void WQMT_ScrollViewController::configSlidingImageView() {
    auto* button = new RVButton(m_tableViewContainer->contentView());
    button->setObjectName(QStringLiteral("mSlidingBtn"));
    button->setAccessibleName(QStringLiteral("最近联系人"));
    button->setGeometry(0, 0, 25, 50);
    button->setImageEdgeInsets(UIEdgeInsets{0, 0, 0, 11});
    button->setCheckable(true);
    // Passing this as the context object lets sender() work inside chatSlidingBtnClick, which uses
    // it to tell a real tap from the accessibility action below.
    connect(button, &RVButton::clicked, this, [this] { chatSlidingBtnClick(); });
    UIAccessibility::setRole(button, QAccessible::Button, [this] { chatSlidingBtnClick(); });
    button->setGeometry(int(kSideListWidth), 0, 25, 50);
    button->setVisible(m_allowsChatlistDisplay);
    m_slidingBtn = button;

    bool open = false;
    // The stored state counts only if the side menu is allowed; otherwise the list stays closed
    // and the button is hidden, whatever was saved.
    if (m_allowSideMenu) {
        open = UserDefaults::standard().boolForKey(kOpenSideListKey);
    } else {
        button->hide();
    }
    m_tableViewContainer->setContentOffset(QPointF(open ? 0 : kSideListWidth, 0), false);
    {
        // setChecked would emit toggled; the blocker keeps restoring the saved state from looking
        // like a user's change.
        const QSignalBlocker blocker(button);
        button->setChecked(open);
    }
    setSlidingButtonImage(open);
}

void WQMT_ScrollViewController::setSlidingButtonImage(bool expanded) {
    m_slidingBtn->setImageNamed(expanded ? QStringLiteral("btn_addressBook_left_expanded_close")
                                         : QStringLiteral("btn_addressBook_left_expanded_open"));
}

void WQMT_ScrollViewController::setAllowsChatlistDisplay(bool allows) {
    // Before the view is built the value is just remembered, and configSlidingImageView applies it
    // when it makes the button.
    m_allowsChatlistDisplay = allows;
    if (m_slidingBtn) {
        m_slidingBtn->setVisible(allows);
    }
}

// The button is checkable, so a tap has flipped its state already; the accessible press flips
// it here the same way.
void WQMT_ScrollViewController::chatSlidingBtnClick() {
    // sender() is the button only while its own signal is being delivered. From the accessibility
    // action or a direct call it is something else, so the state is flipped here: a closed list
    // goes from unchecked to checked and the offset below becomes 0.
    if (sender() != m_slidingBtn) {
        const QSignalBlocker blocker(m_slidingBtn);
        m_slidingBtn->setChecked(!m_slidingBtn->isChecked());
    }
    const bool selected = m_slidingBtn->isChecked();
    m_tableViewContainer->setContentOffset(QPointF(selected ? 0 : kSideListWidth, 0), true);
    setSlidingButtonImage(selected);
}

// ---- Scroll tracking and history loading ----

void WQMT_ScrollViewController::freshMoreMessage() {
    emit olderMessagesWanted();
}

void WQMT_ScrollViewController::scrollViewWillBeginDragging(UIScrollView* scrollView) {
    if (scrollView != m_messageTableView) {
        return;
    }
    m_isUserDidDragged = true;
    m_isUserScrolling = true;
    // The first drag ends the initial-load phase, during which scrollViewDidScroll does not
    // preload.
    m_isFirstLoadData = false;
    // The starting offset gives the direction later: while the current offset is smaller than
    // this, the user has moved towards older messages.
    m_startY = scrollView->contentOffset().y();
}

void WQMT_ScrollViewController::scrollViewDidEndDragging(UIScrollView* scrollView, bool willDecelerate) {
    (void)willDecelerate;
    if (scrollView != m_messageTableView) {
        return;
    }
    // The flag means a finger is dragging. It drops here even if the table goes on coasting.
    m_isUserScrolling = false;
    m_isFirstLoadData = false;
}

void WQMT_ScrollViewController::scrollViewDidEndDecelerating(UIScrollView* scrollView) {
    if (scrollView != m_messageTableView) {
        return;
    }
    m_isFirstLoadData = false;
    // Serves the pull past the top: scrollViewDidScroll has shown the header and set
    // m_isNeedFreshNow, and the request goes out here, once the table has come to rest. If the
    // preload band has already sent one, m_isLoading stops a second.
    if (m_isNeedFreshNow && !m_isLoading) {
        // Raised before the request because a directly connected listener may answer inside the
        // emit and clear it. Raised afterwards, it would stay set and block later pages.
        m_isLoading = true;
        freshMoreMessage();
    }
}

void WQMT_ScrollViewController::scrollViewWillEndDragging(UIScrollView* scrollView, QPointF velocity,
                                                          QPointF* targetContentOffset) {
    (void)scrollView, (void)velocity, (void)targetContentOffset;
}

// Scrolled out to the left, the side list is hidden, so a screen reader does not find it either.
void WQMT_ScrollViewController::showSideListWhileScrolledIn() {
    if (m_chatlistTableView && m_tableViewContainer) {
        m_chatlistTableView->setVisible(m_tableViewContainer->contentOffset().x() < kSideListWidth);
    }
}

void WQMT_ScrollViewController::scrollViewDidScroll(UIScrollView* scrollView) {
    if (scrollView == m_tableViewContainer) {
        showSideListWhileScrolledIn();
    }
    const bool isMessageTable = scrollView == m_messageTableView;
    const double y = scrollView->contentOffset().y();
    // Loads the next page before the top is reached. A drag that began at 800 and arrives at 450
    // is inside the 500-point band and moving up, so it asks for a page; one that goes from 200 to
    // 300 is moving down and does not.
    if (isMessageTable && y > 0 && y < kPreloadBand && !m_isNoMoreChatMsg && !m_isFirstLoadData) {
        // Noted before m_isLoading is checked, so the position keeps up with the user while a page
        // is on its way.
        m_lastContentSize = m_messageTableView->contentSize();
        m_lastContentOffset = m_messageTableView->contentOffset();
        if (m_startY > y) {
            m_isNeedFreshNow = true;
            if (!m_isLoading) {
                m_isLoading = true;
                freshMoreMessage();
            }
        }
    }
    // Pulling at least one point past the top shows the header. showFreshHeader sets
    // m_isMeetFreshRequire, so the further scroll events of the same pull do not show it again.
    if (!m_isNoMoreChatMsg && isMessageTable && y <= -1 && !m_isMeetFreshRequire) {
        showFreshHeader();
        m_isNeedFreshNow = true;
    }
    if (isMessageTable) {
        // Distance still hidden below the visible part: content 2000, table height 700 and offset
        // 1100 leave 200, which is under 240 and counts as the bottom. A chat shorter than the
        // table gives a negative distance and counts as well.
        const double distance = scrollView->contentSize().height() - scrollView->height() - y;
        if (distance < kBottomBand) {
            // The member is read instead of the getter, which would create and show the button.
            if (m_noRunToBottomMessageButton && m_noRunToBottomMessageButton->isVisible()) {
                m_noRunToBottomMessageButton->hide();
                m_noRunBottomMessageNumber = 0;
            }
            m_isShouldRunToBottom = true;
        } else {
            m_isShouldRunToBottom = false;
        }
    }
    // Outside the table check on purpose of effect: movement of any scroll view reported here
    // closes an open message menu.
    if (RVMenuCtlView::isMenuCtlViewShowing()) {
        NotificationCenter::defaultCenter().post(RVMenuCtlViewShouldHideWhenScrollViewDidScrollNoti);
    }
    if (isMessageTable) {
        // Each scroll event cancels the task of the one before and starts a new 0.15-second wait,
        // so a run of events ends in a single visibleRowsSettled after the last of them.
        dispatch::cancel(m_topAudioCellTask);
        QPointer<WQMT_ScrollViewController> weak(this);
        m_topAudioCellTask = dispatch::mainAfter(
            kTopAudioCellDelay,
            [weak] {
                if (weak) {
                    emit weak->visibleRowsSettled();
                }
            },
            this);
    }
}

void WQMT_ScrollViewController::scrollViewDidAskPastTop(UIScrollView* scrollView) {
    // Nothing is dragged in this case, so there is no later end of deceleration to send the
    // request; header and request come together. While a page is loading, or when none are left,
    // the call is ignored.
    if (scrollView != m_messageTableView || m_isNoMoreChatMsg || m_isLoading) {
        return;
    }
    showFreshHeader();
    m_isLoading = true;
    freshMoreMessage();
}

void WQMT_ScrollViewController::showFreshHeader() {
    m_lastContentSize = m_messageTableView->contentSize();
    m_lastContentOffset = m_messageTableView->contentOffset();
    // Set before the header goes in, so if that scrolls the table, the re-entered
    // scrollViewDidScroll does not start this again.
    m_isMeetFreshRequire = true;
    m_messageTableView->setTableHeaderView(freshView());
    freshActiveView()->startAnimating();
}

void WQMT_ScrollViewController::hideFreshView() {
    // Removes the header only if it is the loading one; the label for no more messages stays.
    if (m_messageTableView && m_freshView && m_messageTableView->tableHeaderView() == m_freshView) {
        m_messageTableView->setTableHeaderView(nullptr);
    }
    if (m_freshActiveView) {
        m_freshActiveView->stopAnimating();
    }
    // Clearing both flags reopens the way for the next load. This also runs when no header was
    // shown, as after a preload, so it can end any request.
    m_isLoading = false;
    m_isMeetFreshRequire = false;
}

void WQMT_ScrollViewController::getMoreMsgDoneWithNeedRemeberContentOffset(bool scrollToBottom) {
    // The loading header must be off before the content is measured below, or its height would
    // count as new messages.
    hideFreshView();
    m_isNeedFreshNow = false;
    // If the end of the history is already flagged, the reload and the position correction are
    // skipped and just the optional scroll to the bottom is left.
    if (!m_isNoMoreChatMsg) {
        m_messageTableView->reloadData();
        const double height = m_messageTableView->contentSize().height();
        if (height > m_lastContentSize.height()) {
            // The new rows sit above the old ones, so the offset grows by the added height less
            // 36. With a noted height of 2000 and offset of 120, and a new height of 3000, it
            // becomes 1000 - 36 + 120 = 1084; what was at the table's top is now at 1120, 36
            // points below it.
            const double y = (height - m_lastContentSize.height()) - 36 + m_lastContentOffset.y();
            m_lastContentOffset.setY(y);
            m_messageTableView->setContentOffset(QPointF(m_lastContentOffset.x(), y), false);
        }
    }
    if (scrollToBottom && m_messageTableView->numberOfSections() > 0) {
        const int rows = m_messageTableView->numberOfRowsInSection(0);
        // An empty section would give row -1.
        if (rows > 0) {
            m_messageTableView->scrollToRowAtIndexPath(IndexPath(0, rows - 1),
                                                       UITableViewScrollPosition::Bottom, false);
        }
    }
}

// ---- New-message button ----

RVButton* WQMT_ScrollViewController::noRunToBottomMessageButton() {
    if (!m_noRunToBottomMessageButton && m_screen->isViewLoaded()) {
        auto* button = new RVButton(m_screen->view());
        button->setObjectName(QStringLiteral("noRunToBottomMessageButton"));
        button->setAccessibleName(QStringLiteral("新消息"));
        button->setBackgroundImage(ImageAssets::image(QStringLiteral("icon_chat_new_message_remind")));
        button->setTitleFont(UIFontCustomFont::systemFontOfSize(16));
        connect(button, &RVButton::clicked, this, [this] { didClickRunToBottomBtn(); });
        UIAccessibility::setRole(button, QAccessible::Button, [this] { didClickRunToBottomBtn(); });
        QWidget* bar = m_messageInputView;
        makeConstraints(button, [bar](ConstraintMaker& make) {
            make.width().equalTo(36);
            make.height().equalTo(33);
            // Measured from the bar's bottom, so the button rises with the bar. With the bar at
            // its initial 55 points the button ends 12 points above the bar's top.
            make.bottom().equalTo(bar, ConstraintAttribute::Bottom).offset(-67);
            make.right().equalToSuperview().offset(-16);
        });
        // Making the button also shows it, so the first call of this getter puts it on screen.
        button->show();
        button->raise();
        m_noRunToBottomMessageButton = button;
    }
    return m_noRunToBottomMessageButton;
}

// The button is not hidden here: scrollViewDidScroll does that and resets the count when the
// animated scroll comes within 240 points of the end.
void WQMT_ScrollViewController::didClickRunToBottomBtn() {
    if (m_messageTableView->numberOfSections() > 0) {
        const int rows = m_messageTableView->numberOfRowsInSection(0);
        if (rows > 0) {
            m_messageTableView->scrollToRowAtIndexPath(IndexPath(0, rows - 1),
                                                       UITableViewScrollPosition::Bottom, true);
        }
    }
}

// ---- Edit bar ----

QWidget* WQMT_ScrollViewController::editBottomMenuView() {
    if (!m_editBottomMenuView && m_screen->isViewLoaded()) {
        m_editBottomMenuView = new WQChatEditBar(m_screen->view());
        connect(m_editBottomMenuView, &WQChatEditBar::buttonTapped, this,
                [this](QWidget* button) { editMenuViewClick(button); });
    }
    return m_editBottomMenuView;
}

// This getter and the two after it do not create the edit bar; they return null until
// editBottomMenuView() has been called.
RVButton* WQMT_ScrollViewController::editForwardBtn() const {
    return m_editBottomMenuView ? m_editBottomMenuView->forwardButton() : nullptr;
}

RVButton* WQMT_ScrollViewController::editCollcetBtn() const {
    return m_editBottomMenuView ? m_editBottomMenuView->collectButton() : nullptr;
}

RVButton* WQMT_ScrollViewController::editDeleteBtn() const {
    return m_editBottomMenuView ? m_editBottomMenuView->deleteButton() : nullptr;
}

void WQMT_ScrollViewController::configEditBtnsState(bool none) {
    // Without an edit bar the state is dropped, not remembered, so it has to be set again after
    // the bar is made.
    if (m_editBottomMenuView) {
        m_editBottomMenuView->setNoneChosen(none);
    }
}

void WQMT_ScrollViewController::editMenuViewClick(QWidget* button) {
    emit editButtonTapped(button);
}

/*
 * Places the input bar of a chat and keeps the message table's insets in step with it. The bottom
 * offset is changed here through setToolbarBottomLayoutGuideConstant, which stores it, lays out
 * the bar and then derives the table's bottom inset. The controller makes itself the scroll
 * layer's delegate when the view loads, and the first appearance after that scrolls the table to
 * its end.
 */
#include "WQMT_InputBarController.h"

#include "RVContactItem.h"
#include "RVMessageItem.h"
#include "UIEdgeInsets.h"
#include "UITableView.h"
#include "WQMT_InputBarControllerDelegate.h"

WQMT_InputBarController::WQMT_InputBarController(QObject* parent) : WQMT_ScrollViewController(parent) {}

WQMT_InputBarController::~WQMT_InputBarController() = default;

void WQMT_InputBarController::viewDidLoad() {
    WQMT_ScrollViewController::viewDidLoad();
    m_isFirstInit = true;
    setMt_ScrollVCDelegate(this);
    configToolbarBottomLayoutGuide();
}

void WQMT_InputBarController::viewWillAppear(bool animated) {
    WQMT_ScrollViewController::viewWillAppear(animated);
    // Cleared before scrolling, so later appearances do not move the table from here.
    if (m_isFirstInit) {
        m_isFirstInit = false;
        firstScrollToBottomAnimated(false);
    }
}

void WQMT_InputBarController::resetInputView() {
    // Type 0 is the state layoutOtherMenuViewHiden leaves behind, so a bar already in it is not
    // laid out again.
    if (textViewInputViewType() != 0) {
        layoutOtherMenuViewHiden(true);
    }
}

void WQMT_InputBarController::didClickMoreMenuFunctionItem(const WQMoreMenuItem& item) {
    (void)item;
}

void WQMT_InputBarController::didEndRecordingVoice(const Message& message) {
    (void)message;
}

void WQMT_InputBarController::didCancelRecordingVoice(const Message& message) {
    (void)message;
}

void WQMT_InputBarController::didClickImageForecastBtn() {}

void WQMT_InputBarController::layoutOtherMenuViewHiden(bool hidden) {
    if (hidden) {
        setTextViewInputViewType(0);
        setToolbarBottomLayoutGuideConstant(0, true);
    }
}

void WQMT_InputBarController::configToolbarBottomLayoutGuide() {
    // Passes the current offset back in unchanged, so that the bar layout and the table insets are
    // computed from it.
    setToolbarBottomLayoutGuideConstant(inputViewBottomLayoutConstraint(), true);
}

void WQMT_InputBarController::setToolbarBottomLayoutGuideConstant(double constant, bool forceLayout) {
    (void)forceLayout;
    setInputViewBottomLayoutConstraint(constant);
    layoutInputBar();
    // The inset covers everything below the messages: an offset of 200, a bar of 50 and an
    // allowance of 10 make 260.
    setTableViewInsetsTopValue(0, constant + inputBarHeight() + bottomAllowance());
}

void WQMT_InputBarController::setTableViewInsetsTopValue(double top, double bottom) {
    if (UITableView* table = messageTableView()) {
        // Starts from the present insets so that left and right keep their values.
        UIEdgeInsets insets = table->contentInset();
        insets.top = top;
        insets.bottom = bottom;
        table->setContentInset(insets);
    }
}

void WQMT_InputBarController::firstScrollToBottomAnimated(bool animated) {
    UITableView* table = messageTableView();
    if (!table || table->numberOfSections() == 0) {
        return;
    }
    const double height = table->contentSize().height();
    // Content that fits together with the top bar and the smallest input bar is not scrolled, so a
    // short conversation stays where it is.
    if (height + kInputBarMinimumHeight + topBarHeight() > table->height()) {
        table->setContentOffset(QPointF(0, table->maximumContentOffset().y()), animated);
    }
}

void WQMT_InputBarController::refreshInputMenuViewStatus() {}

qint64 WQMT_InputBarController::currentUserID() const {
    // 0 stands for no chat user being set.
    return currentChatUser() ? currentChatUser()->groupId : 0;
}

bool WQMT_InputBarController::isVoiceRead(const Message& message) const {
    return message && message->isRead;
}

void WQMT_InputBarController::addForeBackgroundChangeNoti() {}

/*
 * Runs the chat's multi-select mode from entry to exit. operationMore shows the edit bar and ticks
 * the pressed row; the bar's taps arrive at scrollViewEditMenuViewClick and lead to forwarding or
 * deleting; onCancelBtnClick leaves the mode, and a finished forward or delete ends through it
 * too. The ticks on the rows and the container's chosen list describe the same choice, so entry
 * and exit update both before they rebuild the navigation bar and reload the table.
 */
#include "WQChatMultiSelect.h"

#include "ChatConversation.h"

#include "RVForwardMessageScreen.h"
#include "RVScreenRegistry.h"
#include "UINavigationController.h"
#include "UITableView.h"
#include "UIViewHUD.h"
#include "WQChatAlert.h"
#include "WQMT_BaseChatController.h"

#include <QStringList>

// A child of the screen, so Qt deletes it along with the screen. The callback must be set, as it
// is invoked without a test for empty.
WQChatMultiSelect::WQChatMultiSelect(WQMT_BaseChatController* screen,
                                     std::function<void()> rebuildNavigationBar)
    : QObject(screen), m_screen(screen), m_rebuildNavigationBar(std::move(rebuildNavigationBar)) {}

void WQChatMultiSelect::operationMore() {
    m_screen->inputBar()->resetInputView();
    MessageList chosen;
    QWidget* bar = m_screen->container()->editBottomMenuView();
    bar->show();
    // Puts the bar above its sibling widgets, which could otherwise cover it.
    bar->raise();
    m_screen->container()->configEditBtnsState(false);
    // Has to come before the navigation bar is rebuilt, which reads this state to choose between
    // the cancel button and the partner buttons.
    m_screen->container()->setIsEditingState(true);
    // A row outside the list gives null, and the mode then starts with nothing chosen.
    const Message row = m_screen->messageArray().value(m_screen->menuControllerSelectedIndexPath().row);
    if (row) {
        row->isSelectedWhenEditing = true;
        chosen.append(row);
    }
    m_screen->container()->setMSelectedMsgArray(chosen);
    m_rebuildNavigationBar();
    m_screen->messageTableView()->reloadData();
}

void WQChatMultiSelect::scrollViewEditMenuViewClick(QWidget* button) {
    // A null button, or one without a tag, gives 0 and falls to the default case.
    const int tag = button ? button->property("tag").toInt() : 0;
    switch (tag) {
    case WQMT_ScrollViewController::kEditButtonTagBase:
        editForwardBtnClick();
        break;
    case WQMT_ScrollViewController::kEditButtonTagBase + 1: // collecting: offered by no button, does nothing
        break;
    case WQMT_ScrollViewController::kEditButtonTagBase + 2:
        editDeleteBtnClick();
        break;
    default:
        break;
    }
}

void WQChatMultiSelect::pushForwardScreen(UINavigationController* navigation, const MessageList& messages,
                                          std::function<void()> finish) {
    UIViewController* screen = RVScreenRegistry::create(RVForwardMessageScreen::kClassName);
    auto* forward = dynamic_cast<RVForwardMessageScreen*>(screen);
    // The new screen has no owner until it is pushed, so this early way out has to release it.
    if (!forward || !navigation) {
        UIViewController::releaseIfUnowned(screen);
        return;
    }
    forward->setMessageList(messages);
    if (finish) {
        forward->setForwardMessageFinishBlock(std::move(finish));
    }
    navigation->pushViewController(screen, true);
}

void WQChatMultiSelect::editForwardBtnClick() {
    MessageList chosen;
    for (const Message& message : m_screen->container()->mSelectedMsgArray()) {
        // Ticked rows of another category are left out. If none remain, the error is shown and the
        // mode goes on.
        if (message->categoryType() == 0) {
            chosen.append(message);
        }
    }
    if (chosen.isEmpty()) {
        rv_showError(m_screen->view(), kChooseForward, kErrorSeconds);
        return;
    }
    QPointer<WQChatMultiSelect> weak(this);
    // The mode ends in the finish callback, not at the push, so the ticks are still there while
    // the forwarding screen is open. The callback may run late, hence the weak pointer.
    pushForwardScreen(m_screen->navigationController(), chosen, [weak] {
        if (weak && weak->m_screen) {
            weak->onCancelBtnClick();
        }
    });
}

void WQChatMultiSelect::editDeleteBtnClick() {
    if (m_screen->container()->mSelectedMsgArray().isEmpty()) {
        return;
    }
    const MessageList chosen = m_screen->conversation()->selectedMessages();
    if (chosen.isEmpty()) {
        return;
    }
    // The conversation's own selection replaces the container's list, because the deletion after
    // the confirmation reads the list from the container.
    m_screen->container()->setMSelectedMsgArray(chosen);
    QPointer<WQMT_BaseChatController> screen = m_screen;
    WQChatAlert::show(m_screen, kDeleteConfirm,
                      {{WQChatAlert::kCancel, {}}, {WQChatAlert::kConfirm, [screen] {
                                                        // The alert may be answered after the screen has
                                                        // gone, in which case nothing is deleted.
                                                        if (screen) {
                                                            screen->alertClickDeleteMessage();
                                                        }
                                                    }}});
}

void WQChatMultiSelect::alertClickDeleteMessage() {
    QStringList ids;
    for (const Message& message : m_screen->container()->mSelectedMsgArray()) {
        ids.append(QString::number(message->msgid));
    }
    deleteChatRecords(ids.join(QLatin1Char(',')));
}

// What the user confirmed goes: each chosen message leaves the store and the table.
void WQChatMultiSelect::deleteChatRecords(const QString& msgids) {
    (void)msgids;
    // A local copy, so that changes to the container's list during the removals cannot disturb the
    // loop.
    const MessageList chosen = m_screen->container()->mSelectedMsgArray();
    for (const Message& message : chosen) {
        m_screen->conversation()->remove(message);
    }
    // Last, so that the reload inside it shows the table without the removed rows.
    onCancelBtnClick();
}

void WQChatMultiSelect::onCancelBtnClick() {
    for (const Message& row : m_screen->messageArray()) {
        if (row->categoryType() == 0) {
            row->isSelectedWhenEditing = false;
        }
    }
    m_screen->container()->setMSelectedMsgArray({});
    m_screen->container()->editBottomMenuView()->hide();
    // Cleared before the rebuild below, or the navigation bar would be built with the cancel
    // button again.
    m_screen->container()->setIsEditingState(false);
    m_rebuildNavigationBar();
    m_screen->messageTableView()->reloadData();
}

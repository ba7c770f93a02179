/*
 * Opens the menu over a long-pressed bubble and carries out the item picked from it.
 * cellGestureLongPressCell gets the items from WQChatMenuRules and shows the menu; a pick comes
 * back through menuCtlClickItem, which runs an operation here or hands over to the voice and
 * multi-select helpers. The operations here look their message up by the screen's selected index
 * path at the time of the pick, so that path must point at the pressed row by then.
 */
#include "WQChatLongPressMenu.h"

#include "ChatConversation.h"

#include "Clock.h"
#include "RVAudioPlayer.h"
#include "RVBundleSound.h"
#include "RVChatCache.h"
#include "RVMenuCtlView.h"
#include "RVUdpNetwork.h"
#include "UIViewHUD.h"
#include "UserDefaults.h"
#include "UserSession.h"
#include "WQBaseMessageCell.h"
#include "WQChatMenuRules.h"
#include "WQChatMultiSelect.h"
#include "WQChatVoicePlayback.h"
#include "WQChatVoiceTranslation.h"
#include "WQMT_BaseChatController.h"

#include <QApplication>
#include <QClipboard>

WQChatLongPressMenu::WQChatLongPressMenu(WQMT_BaseChatController* screen, WQChatVoicePlayback* voicePlayback,
                                         WQChatVoiceTranslation* voiceTranslation,
                                         WQChatMultiSelect* multiSelect)
    : QObject(screen), m_screen(screen), m_voicePlayback(voicePlayback), m_voiceTranslation(voiceTranslation),
      m_multiSelect(multiSelect) {}

// The guarded pointer is null if the menu has already been destroyed, and deleting null does
// nothing.
WQChatLongPressMenu::~WQChatLongPressMenu() {
    delete m_menuCtlView.data();
}

// value() yields a null message when the row is outside the list, for instance after rows were
// removed while the menu was open, so callers test the result.
WQChatLongPressMenu::Message WQChatLongPressMenu::menuMessage() const {
    return m_screen->messageArray().value(m_screen->menuControllerSelectedIndexPath().row);
}

void WQChatLongPressMenu::cellGestureLongPressCell(WQBaseMessageCell* cell, const QRectF& rect) {
    m_screen->inputBar()->configisUserOperateWithKeyboardState();
    if (!cell || !cell->message()) {
        return;
    }
    const RVMessageItem& message = *cell->message();
    // Pressing the voice bubble that is playing stops it. An empty guid is ruled out first,
    // because it would match an empty player id.
    if (message.msgType == RVMessageKind::Voice && !message.guid.isEmpty() &&
        RVAudioPlayer::audioPlayerCurrentID() == message.guid) {
        m_voicePlayback->stopAudio();
    }
    const bool earpiece = UserDefaults::standard().boolForKey(RVUserDefaultsOfAudioPlayState);
    // Message times are compared in seconds, so the millisecond clock is divided by 1000.
    const QList<RVMenuCtlView::ItemType> items =
        WQChatMenuRules::menuItemTypes(message, Clock::nowMs() / 1000, earpiece);
    if (items.isEmpty()) {
        return;
    }
    QWidget* window = m_screen->view()->window();
    // The menu key on a focused message opens the menu with the message holding the focus.
    QWidget* focused = QApplication::focusWidget();
    // isAncestorOf does not count the widget itself, so the cell is compared separately.
    const bool fromKeyboard = focused && (focused == cell || cell->isAncestorOf(focused));
    auto* menu = new RVMenuCtlView;
    menu->setupItemTypes(items);
    // The menu is placed in the window while rect belongs to the cell. Mapping the corner is
    // enough, since the size is the same in both; mapTo needs the window to be an ancestor of the
    // cell.
    const QPoint topLeft = cell->mapTo(window, rect.topLeft().toPoint());
    menu->setSuperView(window, QRectF(QPointF(topLeft), rect.size()));
    QPointer<WQChatLongPressMenu> weak(this);
    menu->setMenuCtlClickItemBlock([weak](int type) {
        // A tap that arrives after this helper or the screen has gone is dropped.
        if (weak && weak->m_screen) {
            weak->menuCtlClickItem(type);
        }
    });
    m_menuCtlView = menu;
    if (fromKeyboard) {
        menu->takeKeyboardFocus(focused);
    }
}

void WQChatLongPressMenu::menuCtlClickItem(int type) {
    switch (type) {
    case RVMenuCtlView::Copy:
        operationCopy();
        break;
    case RVMenuCtlView::Forward:
        operationForward();
        break;
    case RVMenuCtlView::Revoke:
        operationRevoke();
        break;
    case RVMenuCtlView::Translate:
        m_voiceTranslation->operationTranslateVoice();
        break;
    // Both items end in the same call, which is not told which of the two was tapped.
    case RVMenuCtlView::AudioBack:
    case RVMenuCtlView::AudioOut:
        WQChatVoicePlayback::operationChangeVoicePlayType(m_screen->view());
        break;
    case RVMenuCtlView::Muti:
        m_multiSelect->operationMore();
        break;
    case RVMenuCtlView::Resend:
        if (const Message row = menuMessage()) {
            m_screen->cellGetureClickResendMessage(row);
        }
        break;
    case RVMenuCtlView::Delete:
        operationDeleteFailed();
        break;
    default:
        break;
    }
}

void WQChatLongPressMenu::operationCopy() {
    const Message row = menuMessage();
    if (!row || row->categoryType() != 0) {
        return;
    }
    const QString text = RVChatCache::shared().contentCacheWithMessage(*row, 0);
    // With no text to copy, the clipboard keeps what it held.
    if (!text.isEmpty()) {
        QApplication::clipboard()->setText(text);
    }
}

void WQChatLongPressMenu::operationDeleteFailed() {
    const Message row = menuMessage();
    // Only what never went may be taken away here: a sent message stays in both histories.
    if (!row || !row->isMyMsg || row->status != RVMessageStatus::Failed) {
        return;
    }
    m_screen->conversation()->removeUnsent(row);
}

void WQChatLongPressMenu::operationForward() {
    if (const Message row = menuMessage()) {
        // No finish callback: a single forward starts outside multi-select mode, so there is no
        // mode to end afterwards.
        WQChatMultiSelect::pushForwardScreen(m_screen->navigationController(), {row}, {});
    }
}

// Asks the server for the recall and changes the local message only on status 0. The reply can
// arrive after the screen or the login session has ended, so the callback holds a weak screen
// pointer, the guid and the session token rather than the row itself.
void WQChatLongPressMenu::operationRevoke() {
    const Message row = menuMessage();
    if (!row) {
        return;
    }
    rv_showKJSMessage(m_screen->view(), kRevoking);
    QPointer<WQMT_BaseChatController> weak = m_screen;
    const QString guid = row->guid;
    RVUdpNetwork::shared().reqWithInterface(
        kRecallInterface, {{QStringLiteral("msgid"), QString::number(row->msgid)}},
        [weak, guid, session = UserSession::currentToken()](unsigned int status, int, const QString& msg,
                                                            const QVariant&) {
            if (status != 0) {
                if (weak) {
                    rv_showError(weak->view(), msg, kErrorSeconds);
                }
                return;
            }
            // The rows may have changed while the request ran (a page, a push, another
            // conversation): only the row of that guid is the recalled one.
            if (weak) {
                rv_hideHUD(weak->view());
                // A negative index means the open conversation no longer holds the message, and
                // control falls through to the stored copy below.
                if (const int index = weak->conversation()->indexOfGuid(guid); index >= 0) {
                    weak->conversation()->recall(index);
                    return;
                }
            }
            // Reached when the screen is gone or the row was not found. The token check keeps a
            // reply to an earlier session's request from changing what is stored under the present
            // one.
            if (UserSession::isCurrent(session)) {
                ChatConversation::recallStored(guid);
            }
        });
}

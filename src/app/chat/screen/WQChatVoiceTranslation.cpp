/*
 * Turns voice bubbles into text for the chat screen. A request arrives from the long-press menu or
 * directly with a message, and either shows a text the message already has or hands a list of
 * voices to the queue object. The queue reports back for one voice at a time; a report finds its
 * row by guid, changes the message object, stores a finished text, then reloads the row and may
 * scroll to it. Alongside this, one visible unheard voice can be told to show its speech-to-text
 * offer, which is worked out again when a run ends.
 */
#include "WQChatVoiceTranslation.h"

#include "ChatConversation.h"

#include "DeviceProfile.h"
#include "Dispatch.h"
#include "RVChatVoiceLists.h"
#include "RVMessageDBHelper.h"
#include "RVMessageItem.h"
#include "RVVoiceTranslateManager.h"
#include "UIAlertAction.h"
#include "UIAlertController.h"
#include "UIAlertControllerCommon.h"
#include "UIColorXXKit.h"
#include "UITableView.h"
#include "UserDefaults.h"
#include "WQMT_BaseChatController.h"
#include "WQMessageInputView.h"

#include <QAbstractButton>

namespace {

// The bars above the table (status and navigation) and below it (home indicator), and the
// input bar's resting height.
constexpr double kTopBarsWithInset = 88;
constexpr double kTopBarsWithoutInset = 64;
constexpr double kHomeIndicator = 34;
constexpr double kInputBar = 53;
constexpr double kTopMenuRow = 40;

} // namespace

WQChatVoiceTranslation::WQChatVoiceTranslation(WQMT_BaseChatController* screen)
    : QObject(screen), m_screen(screen) {}

WQChatVoiceTranslation::~WQChatVoiceTranslation() {
    // The screen is going: the dropped voice's report has no row to change.
    m_screen.clear();
    // The queue's callback still finds this object alive here, because a QPointer is cleared only
    // in ~QObject. The emptied m_screen is what makes aotoTranslateVoiceWithStatus return early.
    clearManager();
}

RVVoiceTranslateManager* WQChatVoiceTranslation::manager() {
    if (!m_manager) {
        m_manager = std::make_unique<RVVoiceTranslateManager>();
    }
    return m_manager.get();
}

// Asking does not create the queue: before the first conversion, and after clearManager(), the
// answer is false.
bool WQChatVoiceTranslation::isTranslating() const {
    return m_manager && m_manager->translating();
}

// The pointer is moved out first, so a report sent during the drop already sees isTranslating() as
// false and a second call does nothing. The queue itself is destroyed at the end of the block.
void WQChatVoiceTranslation::clearManager() {
    // Dropping reports the voice being converted, whose row then goes back to no state.
    if (auto manager = std::move(m_manager)) {
        manager->clearManager();
    }
}

// With a height of 812, a bottom inset and the top menu shown, the limit is 812 - 88 - 34 - 53 -
// 40 = 597. With 667 and neither of them it is 667 - 64 - 53 = 550.
double WQChatVoiceTranslation::revealLimit(double screenHeight, bool hasBottomInset, bool topMenuShown) {
    const double above = hasBottomInset ? kTopBarsWithInset : kTopBarsWithoutInset;
    const double below = hasBottomInset ? kHomeIndicator : 0;
    return screenHeight - above - below - kInputBar - (topMenuShown ? kTopMenuRow : 0);
}

void WQChatVoiceTranslation::operationTranslateVoice() {
    if (!m_screen) {
        return;
    }
    m_screen->inputBar()->resetInputView();
    // value() gives a null message for a row outside the list, so a selection that no longer fits
    // ends here, before the notice is shown.
    if (!m_screen->messageArray().value(m_screen->menuControllerSelectedIndexPath().row)) {
        return;
    }
    if (UserDefaults::standard().boolForKey(kNoticeKey)) {
        beginFromMenuRow();
        return;
    }
    UIAlertController* alert = factoryCommonAlertCtl(kNoticeText);
    QPointer<WQChatVoiceTranslation> weak(this);
    const auto action =
        UIAlertAction::actionWithTitle(kNoticeAction, UIAlertActionStyle::Default, [weak](UIAlertAction*) {
            if (!weak) {
                return;
            }
            weak->beginFromMenuRow();
            // The flag is set just in this action, so a notice that goes away without it comes up
            // again next time.
            UserDefaults::standard().setBool(kNoticeKey, true);
            UserDefaults::standard().synchronize();
        });
    alert->addAction(action);
    m_screen->presentViewController(alert, true);
    // The button is looked up once the alert has been presented; if there is none, the alert keeps
    // its default look.
    if (QAbstractButton* button = alert->buttonForAction(action.get())) {
        QFont font = button->font();
        font.setPixelSize(16);
        font.setBold(true);
        button->setFont(font);
        QPalette palette = button->palette();
        palette.setColor(QPalette::ButtonText, UIColorXXKit::colorWithHexString(QStringLiteral("5B6A91")));
        button->setPalette(palette);
    }
}

// The menu's row is read again when the notice is acknowledged: rows may have come in meanwhile.
void WQChatVoiceTranslation::beginFromMenuRow() {
    if (const Message message =
            m_screen->messageArray().value(m_screen->menuControllerSelectedIndexPath().row)) {
        beginTranslateVoiceWithMessage(message);
        // Comes after the start, so that a running conversion takes the offer off the screen.
        calcuteCurrentUnReadTopAudioCell();
    }
}

void WQChatVoiceTranslation::beginTranslateVoiceWithMessage(const Message& message) {
    if (!message || !m_screen) {
        return;
    }
    // A text from an earlier conversion is shown again without going through the queue.
    if (!message->voiceTranslateText.isEmpty()) {
        message->voiceTranslateStatus = 2;
        const int row = m_screen->menuControllerSelectedIndexPath().row;
        reloadRow(row);
        revealRow(row);
        return;
    }
    QList<Item> list;
    // One's own voice, or a received one already heard, is converted alone. An unheard one brings
    // the list that starts from its guid.
    if (message->isMyMsg || m_screen->inputBar()->isVoiceRead(message)) {
        list.append(RVAudioItem::factoryAudioWithMessage(*message));
    } else {
        list = RVChatVoiceLists::translateListFrom(m_screen->messageArray(), message->guid);
    }
    if (list.isEmpty()) {
        return;
    }
    QPointer<WQChatVoiceTranslation> weak(this);
    manager()->translateVoiceWithList(list, [weak](bool finish, int status, const Item& audio) {
        if (weak) {
            weak->aotoTranslateVoiceWithStatus(status, audio, finish);
        }
    });
}

void WQChatVoiceTranslation::aotoTranslateVoiceWithStatus(int status, const Item& audio, bool finish) {
    if (!m_screen || !audio) {
        return;
    }
    // Rows may have been added, removed or replaced since the voice was queued, so its place is
    // looked up afresh and a voice no longer in the rows is ignored.
    const int row = m_screen->conversation()->indexOfGuid(audio->guid);
    if (row < 0) {
        return;
    }
    const Message message = m_screen->messageArray().at(row);
    if (status == RVVoiceTranslateManager::kDone) {
        // Reading a received voice as text counts as hearing it.
        if (!message->isMyMsg && !message->isRead) {
            m_screen->conversation()->markRead(message);
        }
        message->voiceTranslateText = audio->translateText;
    }
    message->voiceTranslateStatus = RVChatVoiceLists::translateStateFor(status, audio->translateText);
    // Only a finished text is kept; the other states live in the rows shown.
    if (status == RVVoiceTranslateManager::kDone) {
        RVMessageDBHelper::updateVoiceTranslateText(*message);
    }
    // The reload follows the changes above, since the row is rebuilt from the message.
    reloadRow(row);
    if (status == RVVoiceTranslateManager::kStarted || status == RVVoiceTranslateManager::kDone) {
        revealRow(row);
    }
    // No offer is shown during a run, so the end of the run is the moment to look for one.
    if (finish) {
        calcuteCurrentUnReadTopAudioCell();
    }
}

// Takes unchecked rows, such as the menu's selection; one outside the list is ignored.
void WQChatVoiceTranslation::reloadRow(int row) {
    if (row >= 0 && row < m_screen->messageArray().size()) {
        m_screen->messageTableView()->reloadRowsAtIndexPaths({IndexPath::forRow(row, 0)},
                                                             UITableViewRowAnimation::None);
    }
}

void WQChatVoiceTranslation::revealRow(int row) {
    if (row < 0 || row >= m_screen->messageArray().size()) {
        return;
    }
    // The last row skips the measuring and is scrolled to regardless. Another row is scrolled to
    // just when it has a cell and that cell ends below the limit.
    if (row != m_screen->messageArray().size() - 1) {
        UITableViewCell* cell =
            m_screen->messageTableView()->cellForRowAtIndexPath(IndexPath::forRow(row, 0));
        if (!cell) {
            return;
        }
        const DeviceProfile& device = DeviceProfile::current();
        WQMessageInputView* bar = m_screen->container()->messageInputView();
        const double limit =
            revealLimit(device.screenHeight, device.hasBottomInset(), bar && bar->topMenuDisplay());
        // The cell's top in the screen's view plus its height. With a limit of 597, a cell at 500
        // that is 80 high ends at 580 and stays put; one 120 high ends at 620 and is scrolled.
        const double bottom = cell->mapTo(m_screen->view(), QPoint(0, 0)).y() + cell->height();
        if (bottom <= limit) {
            return;
        }
    }
    QPointer<WQMT_BaseChatController> screen = m_screen;
    dispatch::mainAfter(
        kRevealDelay,
        [screen, row] {
            // Both checks are repeated after the delay, as the screen may be gone or the list
            // shorter by then.
            if (screen && row < screen->messageArray().size()) {
                screen->table()->scrollToRowAtIndexPath(IndexPath::forRow(row, 0),
                                                        UITableViewScrollPosition::Bottom, true);
            }
        },
        this);
}

// Voice cells answer these two by name, so no voice row of its own is needed here.
void WQChatVoiceTranslation::setTopAudioCell(WQBaseMessageCell* cell) {
    // The old cell's offer is hidden before the new one shows, and passing the same cell again
    // sends neither call.
    if (m_topAudioCell && m_topAudioCell != cell) {
        QMetaObject::invokeMethod(m_topAudioCell, "hideTranslateStatusView");
    }
    if (cell && cell != m_topAudioCell) {
        QMetaObject::invokeMethod(cell, "showTranslateStatusView");
    }
    m_topAudioCell = cell;
}

void WQChatVoiceTranslation::calcuteCurrentUnReadTopAudioCell() {
    UITableView* table = m_screen ? m_screen->messageTableView() : nullptr;
    if (!table) {
        return;
    }
    const QList<UITableViewCell*> cells = table->visibleCells();
    // Nothing to offer on an empty table, during a conversion or while the container has a current
    // cell: the old offer is hidden and forgotten.
    if (cells.isEmpty() || isTranslating() || m_screen->container()->currentCell()) {
        if (m_topAudioCell) {
            QMetaObject::invokeMethod(m_topAudioCell, "hideTranslateStatusView");
        }
        m_topAudioCell = nullptr;
        return;
    }
    const QRectF visible = table->visibleContentRect();
    for (UITableViewCell* cell : cells) {
        auto* messageCell = qobject_cast<WQBaseMessageCell*>(cell);
        if (!messageCell || !messageCell->message()) {
            continue;
        }
        const RVMessageItem& message = *messageCell->message();
        if (message.categoryType() != 0 || message.msgType != RVMessageKind::Voice || message.isMyMsg ||
            message.isRead) {
            continue;
        }
        const std::optional<IndexPath> path = table->indexPathForCell(cell);
        // The whole row has to lie inside the visible area. With 400 to 1000 visible, a row from
        // 380 to 450 is passed over and one from 450 to 520 can be taken.
        if (!path || !visible.contains(table->rectForRowAtIndexPath(*path))) {
            continue;
        }
        const QString topGuid =
            m_topAudioCell && m_topAudioCell->message() ? m_topAudioCell->message()->guid : QString();
        // Compared by message guid, so running this again over the same voice, as after each
        // settled scroll, does not show the offer anew.
        if (message.guid != topGuid) {
            setTopAudioCell(messageCell);
        }
        return;
    }
}

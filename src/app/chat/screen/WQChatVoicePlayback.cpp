/*
 * Plays voice messages on a tap and keeps the bubbles, read marks and unread voice position in
 * step with the player. A tap downloads a missing file, stops the voice if it is playing, or
 * starts one voice or a run of unread ones. The player's reports then come back to one of two
 * handlers, which find the row by guid. The container's current cell is the shared record of which
 * bubble is animating: starting sets it, stopping clears it. Finished downloads replace the row's
 * message, while failed ones are reported if the user had tapped for them.
 */
#include "WQChatVoicePlayback.h"

#include "ChatConversation.h"

#include "RVAudioPlayController.h"
#include "RVAudioPlayer.h"
#include "RVBundleSound.h"
#include "RVChatLoadManager.h"
#include "RVChatVoiceLists.h"
#include "RVFileManagerHelper.h"
#include "RVMessageItem.h"
#include "RVNetwork.h"
#include "RVStoppedDownload.h"
#include "RVVoicePlayModeRemindView.h"
#include "UITableView.h"
#include "UIViewHUD.h"
#include "UserDefaults.h"
#include "WQChatVoiceTranslation.h"
#include "WQMT_BaseChatController.h"
#include "WQMessageOfVoiceCell.h"

namespace {

bool fileExists(const RVMessageItem& message) {
    const QString path = message.filepath();
    return !path.isEmpty() && RVFileManagerHelper::existsItemAtPath(path);
}

} // namespace

WQChatVoicePlayback::WQChatVoicePlayback(WQMT_BaseChatController* screen)
    : QObject(screen), m_screen(screen) {}

WQBaseMessageCell* WQChatVoicePlayback::cellAtRow(int row) const {
    return qobject_cast<WQBaseMessageCell*>(
        m_screen->messageTableView()->cellForRowAtIndexPath(IndexPath::forRow(row, 0)));
}

void WQChatVoicePlayback::reconfigure(WQBaseMessageCell* cell, const Message& message, int row) const {
    cell->configChateMessageCell(message, IndexPath::forRow(row, 0), m_screen->conversation()->chatType(),
                                 m_screen->container()->isEditingState());
}

// The cell becomes the current one even if it is no voice cell; the animation is for voice cells
// alone.
void WQChatVoicePlayback::startCell(WQBaseMessageCell* cell) {
    if (auto* voice = qobject_cast<WQMessageOfVoiceCell*>(cell)) {
        voice->startPlayAudio();
    }
    m_screen->container()->setCurrentCell(cell);
}

void WQChatVoicePlayback::stopCurrentCellFor(const QString& guid) {
    WQBaseMessageCell* cell = m_screen->container()->currentCell();
    // A late report about an earlier voice must not stop the bubble of the one now playing, so the
    // guid has to match.
    if (!cell || !cell->message() || cell->message()->guid != guid) {
        return;
    }
    if (auto* voice = qobject_cast<WQMessageOfVoiceCell*>(cell)) {
        voice->stopPlayAudio();
    }
    m_screen->container()->setCurrentCell(nullptr);
}

// Resets the bubble at once instead of waiting for the player's report, so the next voice can
// start from a clear state.
void WQChatVoicePlayback::stopAudio() {
    RVAudioPlayer::stopAudio();
    if (auto* voice = qobject_cast<WQMessageOfVoiceCell*>(m_screen->container()->currentCell())) {
        voice->stopPlayAudio();
    }
    m_screen->container()->setCurrentCell(nullptr);
}

void WQChatVoicePlayback::cellGesturePlayVoiceOfMessageCell(WQBaseMessageCell* cell) {
    const Message message = cell ? cell->message() : nullptr;
    if (!message || !m_screen) {
        return;
    }
    // A message with neither a file nor an address to fetch from passes on to the playing steps
    // below.
    if (!fileExists(*message) && !message->fileurl.isEmpty()) {
        // Playback does not follow the download by itself: the user taps again.
        m_tappedDownloadGuid = message->guid;
        RVChatLoadManager::shared().loadAudioMessage(message, true);
        return;
    }
    // A second tap on the playing voice stops it. The bubble is not touched here; the player's
    // stop report resets it through stopCurrentCellFor().
    if (!message->guid.isEmpty() && RVAudioPlayer::audioPlayerCurrentID() == message->guid) {
        RVAudioPlayer::stopAudio();
        return;
    }
    stopAudio();
    QPointer<WQChatVoicePlayback> weak(this);
    // One's own voices and those already heard play alone. An unread voice from the partner starts
    // a list instead, and its reports go to the other handler.
    if (message->isMyMsg || m_screen->inputBar()->isVoiceRead(message)) {
        RVAudioPlayer::playAudioWithAudio(RVAudioItem::factoryAudioWithMessage(*message),
                                          [weak](bool finish, int status, const Item& audio) {
                                              if (weak) {
                                                  weak->manualAudioPlayWithStatus(status, audio, finish);
                                              }
                                          });
        return;
    }
    const QList<Item> list = RVChatVoiceLists::playListFrom(m_screen->messageArray(), message->guid);
    if (!list.isEmpty()) {
        RVAudioPlayer::playAudiosWithList(list, [weak](bool finish, int status, const Item& audio) {
            if (weak) {
                weak->aotoAudioPlayWithStatus(status, audio, finish);
            }
        });
    }
    // Runs even when the list came out empty, so the tapped voice counts as read either way.
    m_screen->conversation()->markRead(message);
}

void WQChatVoicePlayback::manualAudioPlayWithStatus(int status, const Item& audio, bool finish) {
    (void)finish;
    if (!m_screen || !audio) {
        return;
    }
    // Every status other than a start is treated as an end here, and the finish flag plays no
    // part.
    if (status == RVAudioPlayer::kStarted) {
        // Looked up at the time of the report, since rows may have moved since the tap. A guid no
        // longer in the list gives a negative row and no cell.
        const int row = m_screen->conversation()->indexOfGuid(audio->guid);
        WQBaseMessageCell* cell = row >= 0 ? cellAtRow(row) : nullptr;
        if (cell) {
            const Message message = m_screen->messageArray().at(row);
            if (!message->isMyMsg && fileExists(*message)) {
                // Marked before the cell is set up again, so that the bubble is drawn from the
                // updated message.
                m_screen->conversation()->markRead(message);
                reconfigure(cell, message, row);
            }
            startCell(cell);
        }
    } else {
        stopCurrentCellFor(audio->guid);
    }
    m_screen->voiceTranslation()->calcuteCurrentUnReadTopAudioCell();
}

void WQChatVoicePlayback::aotoAudioPlayWithStatus(int status, const Item& audio, bool finish) {
    if (!m_screen || !audio) {
        return;
    }
    switch (status) {
    case RVAudioPlayer::kStarted: {
        const int row = m_screen->conversation()->indexOfGuid(audio->guid);
        if (row >= 0) {
            const Message message = m_screen->messageArray().at(row);
            // Unlike in the manual handler, the voice is marked read before a cell is looked for,
            // so one that plays while scrolled out of sight counts too.
            m_screen->conversation()->markRead(message);
            if (WQBaseMessageCell* cell = cellAtRow(row)) {
                reconfigure(cell, message, row);
                startCell(cell);
            }
        }
        m_screen->voiceTranslation()->calcuteCurrentUnReadTopAudioCell();
        break;
    }
    case RVAudioPlayer::kEnded:
    case RVAudioPlayer::kStopped:
        stopCurrentCellFor(audio->guid);
        // A start recounts as well, so an end without the finish flag can leave the count alone.
        if (finish) {
            m_screen->voiceTranslation()->calcuteCurrentUnReadTopAudioCell();
        }
        break;
    default:
        break;
    }
}

void WQChatVoicePlayback::voiceDownloadStopped(const Message& message, int errorCode) {
    // Failures of downloads the user did not tap for stay silent. If two voices were tapped in a
    // row, the later guid has replaced the earlier one and just that one is reported.
    if (!message || !m_screen || message->guid.isEmpty() || message->guid != m_tappedDownloadGuid) {
        return;
    }
    m_tappedDownloadGuid.clear();
    const QString why = RVStoppedDownload::textFor(errorCode, message->filesize);
    // Without a specific reason the general failure text shows for 1.2 s; a specific one stays for
    // the longer time.
    rv_showError(m_screen->view(), why.isEmpty() ? RVAudioPlayController::kDownloadFailedText : why,
                 why.isEmpty() ? 1.2 : kLongErrorDuration);
}

void WQChatVoicePlayback::updateTheVoice(const Message& message) {
    // The tapped download has arrived, so a later stop report for the same guid shows no error.
    if (message && message->guid == m_tappedDownloadGuid) {
        m_tappedDownloadGuid.clear();
    }
    if (!message || !m_screen || m_screen->messageArray().isEmpty()) {
        return;
    }
    const auto& rows = m_screen->messageArray();
    int row = -1;
    for (int i = 0; i < rows.size(); ++i) {
        const RVMessageItem& shown = *rows.at(i);
        if (shown.categoryType() == 0 && shown.msgType == RVMessageKind::Voice &&
            shown.guid == message->guid) {
            row = i;
            break;
        }
    }
    if (row < 0) {
        return;
    }
    const Message shown = rows.at(row);
    // The incoming object takes over the row, so the read and viewed marks are carried across
    // first; otherwise a voice already heard could turn unread again.
    message->isRead = shown->isRead;
    message->viewed = shown->viewed;
    {
        std::lock_guard lock(m_screen->conversation()->rowsLock());
        // The change is made on a copy, and the whole list is then swapped in while the lock is
        // held, so other users of that lock do not meet a half-changed list.
        QList<std::shared_ptr<RVMessageItem>> replaced = rows;
        replaced[row] = message;
        m_screen->conversation()->setRows(std::move(replaced));
    }
    // A row out of sight has no cell to refresh; the new message is already in the list for when
    // it scrolls back.
    if (auto* cell = qobject_cast<WQMessageOfVoiceCell*>(cellAtRow(row))) {
        reconfigure(cell, message, row);
    }
}

void WQChatVoicePlayback::configVoiceCell(WQBaseMessageCell* cell, const Message& message) {
    if (!message || !m_screen || !qobject_cast<WQMessageOfVoiceCell*>(cell)) {
        return;
    }
    auto* voice = static_cast<WQMessageOfVoiceCell*>(cell);
    // Fetched by itself only from the platform server, which takes only its own files in a sent
    // message; a voice that names anywhere else waits for a tap.
    if (!message->audioLoaded() && RVNetwork::isOwnServerUrl(message->fileurl)) {
        RVChatLoadManager::shared().loadAudioMessage(message);
    }
    const QString playing = RVAudioPlayer::audioPlayerCurrentID();
    if (playing.isEmpty()) {
        return;
    }
    // The rebuilt bubble becomes the one the player's reports stop; else a voice scrolled away and
    // back would animate on after it ended.
    if (!message->guid.isEmpty() && playing == message->guid) {
        startCell(voice);
    } else {
        // A reused cell may still be animating for the voice it showed before. It is stopped, and
        // if it was the current cell that record is cleared, so later reports do not act on a
        // bubble that now shows another message.
        voice->stopPlayAudio();
        if (m_screen && m_screen->container()->currentCell() == voice) {
            m_screen->container()->setCurrentCell(nullptr);
        }
    }
}

void WQChatVoicePlayback::operationChangeVoicePlayType(QWidget* view) {
    UserDefaults& defaults = UserDefaults::standard();
    const bool wasEarpiece = defaults.boolForKey(RVUserDefaultsOfAudioPlayState);
    defaults.setBool(RVUserDefaultsOfAudioPlayState, !wasEarpiece);
    // The switch is stored even without a view; just the notice is left out. It names the new
    // mode: coming from the earpiece, it shows the speaker.
    if (view) {
        auto* toast = new RVVoicePlayModeRemindView(wasEarpiece ? kSpeakerImage : kEarpieceImage,
                                                    wasEarpiece ? kSpeakerTitle : kEarpieceTitle);
        toast->showWithSuperView(view, kToastSeconds);
    }
    defaults.synchronize();
}

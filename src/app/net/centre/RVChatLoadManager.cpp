/*
 * Downloads queued voice files one after another. The front of m_audioList is the item being
 * worked on and stays there until its download is finished with, while m_audioLoading says that a
 * request is running. loadAudioMessage appends an item and calls downloadAudio, whose answer goes
 * to one of four endings: succeeded, failed, stopped or out of reach. Each ending clears the flag
 * and starts the next item, or the same one again. m_loadLock is not recursive, so it must be
 * released before downloadAudio is called.
 */
#include "RVChatLoadManager.h"

#include "RVDatabaseManager.h"
#include "RVFileManagerHelper.h"
#include "RVMessageDBHelper.h"
#include "RVMessageItem.h"
#include "RVNetwork.h"
#include "RVNetworkUtils.h"
#include "RVVoiceFileDuration.h"

#include "Dispatch.h"
#include "Log.h"
#include "NotificationCenter.h"
#include "Paths.h"

#include <QFile>
#include <QSaveFile>
#include <QUrl>

RVChatLoadManager& RVChatLoadManager::shared() {
    // Created on first use and never deleted, so the this pointer held by pending download
    // callbacks stays valid until the process ends.
    static RVChatLoadManager* manager = new RVChatLoadManager();
    return *manager;
}

RVChatLoadManager::RVChatLoadManager() : m_durationReader(&RVVoiceFileDuration::wholeSecondsOfFile) {
    UserSession::addService(this);
}

// The running request is not cancelled. Its item is merely gone from the queue, so isCurrent turns
// its answer away later. Clearing the flag lets the next voice start without waiting for that old
// answer.
void RVChatLoadManager::deleteAllAudioLoads() {
    std::lock_guard lock(m_loadLock);
    m_audioList.clear();
    m_audioLoading = false;
}

// Compares the item pointers, not the guids: the same message queued again after a logout is a new
// item, and the old request's answer does not match it.
bool RVChatLoadManager::isCurrent(const std::shared_ptr<RVChatLoadItem>& item) const {
    std::lock_guard lock(m_loadLock);
    return !m_audioList.empty() && m_audioList.front() == item;
}

// The base name comes from the URL's path alone, but the digest covers the whole URL, so two URLs
// that differ only in their query still get different files. When the path yields no name, the
// digest stands alone.
QString RVChatLoadManager::savePathForFileUrl(const QString& voiceDirectory, const QString& fileUrl) {
    const QString digest = RVNetworkUtils::md5StringFromString(fileUrl).left(16);
    const QString base = Paths::safeFileName(QUrl(fileUrl).path(QUrl::FullyDecoded));
    return voiceDirectory + QLatin1Char('/') + (base.isEmpty() ? digest : digest + QLatin1Char('_') + base);
}

void RVChatLoadManager::setDurationReader(DurationReader reader) {
    std::lock_guard lock(m_loadLock);
    // Calling an empty std::function throws, so an empty reader restores the default one.
    m_durationReader = reader ? std::move(reader) : DurationReader(&RVVoiceFileDuration::wholeSecondsOfFile);
}

bool RVChatLoadManager::isLoading() const {
    std::lock_guard lock(m_loadLock);
    return m_audioLoading;
}

// Includes the running download, whose item is still at the front: one running with two behind it
// gives 3.
int RVChatLoadManager::waitingCount() const {
    std::lock_guard lock(m_loadLock);
    return int(m_audioList.size());
}

void RVChatLoadManager::loadAudioMessage(const std::shared_ptr<RVMessageItem>& message, bool tapped) {
    if (!message || message->fileurl.isEmpty() || message->guid.isEmpty()) {
        return;
    }
    auto item = std::make_shared<RVChatLoadItem>(
        RVChatLoadItem{message, message->fileurl, message->guid, message->filesize, 0, tapped});
    {
        std::lock_guard lock(m_loadLock);
        for (const auto& waiting : m_audioList) {
            if (waiting->guid == item->guid) {
                // The item found may be the one already downloading. Its request keeps the reach
                // it started with, and downloadOutOfReach looks at this flag when the answer
                // comes.
                waiting->tapped = waiting->tapped || tapped;
                return;
            }
        }
        m_audioList.push_back(item);
    }
    downloadAudio(item);
}

void RVChatLoadManager::downloadAudio(const std::shared_ptr<RVChatLoadItem>& item) {
    bool tapped = false;
    {
        std::lock_guard lock(m_loadLock);
        if (m_audioLoading) {
            return; // the running download picks the next item when it ends
        }
        // The check and the setting of the flag share one lock, so two threads cannot both start a
        // download.
        m_audioLoading = true;
        tapped = item->tapped;
    }
    const QString savePath =
        savePathForFileUrl(RVFileManagerHelper::voiceDirectoryPathOfCurrentUser(), item->fileUrl);
    // The session token is taken when the request starts, not when it ends, so the result is
    // stored only on behalf of the user who asked for it.
    RVNetwork::reqForDownloadWithUrl(
        item->fileUrl, savePath, nullptr,
        [this, item, savePath, session = UserSession::currentToken()](
            bool success, const std::optional<QByteArray>& data, const std::optional<RVNetworkError>& error) {
            const int stoppedFor = isStoppedDownload(error) ? error->code : 0;
            const bool outOfReach = isAddressOutOfReach(error);
            dispatch::globalAsync([this, item, savePath, success, data, session, stoppedFor, outOfReach] {
                // Must come before every ending: they remove the front of the queue, which by now
                // could be another item.
                if (!isCurrent(item)) {
                    QFile::remove(savePath); // emptied by a logout meanwhile
                    return;
                }
                // Out-of-reach and stopped downloads are sorted out ahead of the plain failure,
                // which would otherwise retry them.
                if (outOfReach) {
                    downloadOutOfReach(item);
                    return;
                }
                if (stoppedFor != 0) {
                    downloadStopped(item, stoppedFor);
                    return;
                }
                if (!success) {
                    downloadFailed(item);
                    return;
                }
                if (data && !data->isEmpty()) {
                    // QSaveFile writes to a temporary file and renames it on commit, so a partly
                    // written voice does not appear under savePath.
                    QSaveFile out(savePath);
                    if (out.open(QIODevice::WriteOnly)) {
                        out.write(*data);
                        out.commit();
                    }
                }
                downloadSucceeded(item, savePath, session);
            });
        },
        item->statedSize, kMaxVoiceFileBytes,
        tapped ? RVNetwork::Reach::AnyWebAddress : RVNetwork::Reach::OwnServerOnly);
}

void RVChatLoadManager::downloadSucceeded(const std::shared_ptr<RVChatLoadItem>& item,
                                          const QString& savePath, UserSession::Token session) {
    DurationReader reader;
    {
        std::lock_guard lock(m_loadLock);
        // Copied under the lock and called outside it, so reading the file holds up neither the
        // queue nor setDurationReader.
        reader = m_durationReader;
    }
    const std::optional<int> measured = reader(savePath);
    if (!measured) {
        logWarning(
            QStringLiteral("voice download: the file's duration cannot be read; the server's is kept"));
    }
    const double duration = measured ? double(*measured) : item->message->duration;
    const bool stored =
        RVDatabaseManager::runUserTransactionForSession(session, [&](const std::shared_ptr<orm::Database>&) {
            return RVMessageDBHelper::updateAudioMessageFilepath(savePath, duration, item->guid);
        });
    if (!stored) {
        logWarning(QStringLiteral("voice download: the message could not be updated"));
        // If the session has ended, the file goes and the queue is left alone, since removing its
        // front could drop an item of the next user. In a session that is still current, a failed
        // update is only logged: the shown message still gets its path and the queue moves on.
        if (!UserSession::isCurrent(session)) {
            QFile::remove(savePath);
            return; // the queue was emptied with the session
        }
    }
    // The message is the one the chat table shows: it changes on the main thread only.
    const std::shared_ptr<RVMessageItem> message = item->message;
    dispatch::mainAsync([message, savePath, duration] {
        message->setFilepath(savePath);
        message->duration = duration;
        NotificationCenter::defaultCenter().post(WQNotificationVoiceDownloadFinish,
                                                 QVariant::fromValue(message));
    });
    std::shared_ptr<RVChatLoadItem> next = nextAfterRemovingFirst();
    if (next) {
        downloadAudio(next);
    }
}

// Retries at the front of the queue, ahead of the items waiting. With kMaxRetryCount at 5, the
// first five failures raise retryCount from 0 to 5 and try again; the sixth finds 5 and gives up,
// hence the kMaxRetryCount + 1 attempts in the log.
void RVChatLoadManager::downloadFailed(const std::shared_ptr<RVChatLoadItem>& item) {
    std::shared_ptr<RVChatLoadItem> next;
    {
        std::lock_guard lock(m_loadLock);
        if (!m_audioList.empty() && m_audioList.front() == item && item->retryCount < kMaxRetryCount) {
            ++m_audioList.front()->retryCount;
            next = m_audioList.front();
            // Without this, downloadAudio would take the retry for a second download and return at
            // once.
            m_audioLoading = false;
        }
    }
    if (!next) {
        logWarning(QStringLiteral("voice download: gave up after %1 attempts").arg(kMaxRetryCount + 1));
        next = nextAfterRemovingFirst();
    }
    if (next) {
        downloadAudio(next);
    }
}

// Leaves the message's path and duration as they were, announces the error code and goes on to the
// next item.
void RVChatLoadManager::downloadStopped(const std::shared_ptr<RVChatLoadItem>& item, int errorCode) {
    logWarning(QStringLiteral("voice download: stopped by the HTTP layer, not tried again"));
    const std::shared_ptr<RVMessageItem> message = item->message;
    const QVariantMap why{{kVoiceDownloadStoppedCodeKey, errorCode}};
    dispatch::mainAsync([message, why] {
        NotificationCenter::defaultCenter().post(WQNotificationVoiceDownloadStopped,
                                                 QVariant::fromValue(message), why);
    });
    if (std::shared_ptr<RVChatLoadItem> next = nextAfterRemovingFirst()) {
        downloadAudio(next);
    }
}

void RVChatLoadManager::downloadOutOfReach(const std::shared_ptr<RVChatLoadItem>& item) {
    std::shared_ptr<RVChatLoadItem> next;
    {
        std::lock_guard lock(m_loadLock);
        if (!m_audioList.empty() && m_audioList.front() == item && item->tapped) {
            // downloadAudio reads item->tapped afresh, so this second request goes out with
            // AnyWebAddress. The retry count is not touched.
            next = item; // tapped while it ran: it may now go where it leads
            m_audioLoading = false;
        }
    }
    if (!next) {
        logWarning(
            QStringLiteral("voice download: led away from the platform server without a tap, dropped"));
        next = nextAfterRemovingFirst();
    }
    if (next) {
        downloadAudio(next);
    }
}

// Takes the lock itself, so the caller must not hold it. The item returned stays in the queue as
// its new front and is removed only when its own turn ends.
std::shared_ptr<RVChatLoadItem> RVChatLoadManager::nextAfterRemovingFirst() {
    std::lock_guard lock(m_loadLock);
    // A logout may have emptied the queue meanwhile, and pop_front on an empty deque is undefined.
    if (!m_audioList.empty()) {
        m_audioList.pop_front();
    }
    m_audioLoading = false;
    return m_audioList.empty() ? nullptr : m_audioList.front();
}

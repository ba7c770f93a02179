#pragma once

#include "RVChatLoadItem.h"

#include "UserSession.h"

#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

struct RVMessageItem;

// Posted on the main thread after each voice file has landed; the object is the message
// (std::shared_ptr<RVMessageItem>), already carrying its local path and duration.
inline const QString WQNotificationVoiceDownloadFinish = QStringLiteral("WQNotificationVoiceDownloadFinish");
// Posted on the main thread when a voice file's download was stopped for what its answer did
// (larger than its message states or than a voice can be, stalled, redirected away); the object
// is the message, the user info's kVoiceDownloadStoppedCodeKey the HTTP layer's error code.
inline const QString WQNotificationVoiceDownloadStopped =
    QStringLiteral("WQNotificationVoiceDownloadStopped");
inline const QString kVoiceDownloadStoppedCodeKey = QStringLiteral("code");

// Fetches the audio of received voice messages one at a time, in the order asked for, into the
// signed-in user's voice folder; records the path and duration in the stored message (the
// server's duration stays when the file's own cannot be read). A failing file is tried again at
// once, five times, then dropped without a word; one the HTTP layer stopped (past the size its
// message states or past any voice's, stalled, redirected away) is dropped at once and announced,
// as the same answer would only stop it again. A voice queued without a tap is fetched from the
// platform server's own origin only, every redirect included; one that leads elsewhere is
// dropped without a word (it waits for a tap), or, tapped meanwhile, asked again at once.
class RVChatLoadManager : public UserSessionService {
public:
    // Whole seconds of a voice file; nullopt when it cannot be read.
    using DurationReader = std::function<std::optional<int>(const QString& path)>;
    static constexpr int kMaxRetryCount = 5;
    // The most a voice file may bring, whatever its message states. A voice is at most 60 s: the
    // app records AAC at 32 kbit/s (some 240 KB a minute), and even 60 s of 16 kHz 16-bit mono
    // WAV (the demo's voices are 8 kHz WAV) is 1.92 MB. A voice is played from memory, read whole.
    static constexpr qint64 kMaxVoiceFileBytes = 2 * 1024 * 1024;

    static RVChatLoadManager& shared();

    // Main thread. A message without a file URL or guid, or one already waiting, is ignored
    // (a tap on one waiting lets it go anywhere).
    void loadAudioMessage(const std::shared_ptr<RVMessageItem>& message, bool tapped = false);
    // Starts one download unless one is running.
    void downloadAudio(const std::shared_ptr<RVChatLoadItem>& item);

    // Where a voice file lands: the folder plus a name made from the URL's last component,
    // reduced to a safe base name and prefixed with a digest of the whole URL, so two URLs
    // ending alike never share a file.
    [[nodiscard]] static QString savePathForFileUrl(const QString& voiceDirectory, const QString& fileUrl);

    // The audio-duration reader; the FFmpeg-based one unless another is installed.
    void setDurationReader(DurationReader reader);
    [[nodiscard]] bool isLoading() const;
    [[nodiscard]] int waitingCount() const;
    // Empties the queue; the running download's answer is dropped, so no voice of one user lands
    // after logout.
    void deleteAllAudioLoads();
    void userSessionDidEnd() override { deleteAllAudioLoads(); }

private:
    RVChatLoadManager();
    void downloadSucceeded(const std::shared_ptr<RVChatLoadItem>& item, const QString& savePath,
                           UserSession::Token session);
    void downloadFailed(const std::shared_ptr<RVChatLoadItem>& item);
    void downloadStopped(const std::shared_ptr<RVChatLoadItem>& item, int errorCode);
    void downloadOutOfReach(const std::shared_ptr<RVChatLoadItem>& item);
    // Whether the item is still the one the queue is working on (not emptied meanwhile).
    [[nodiscard]] bool isCurrent(const std::shared_ptr<RVChatLoadItem>& item) const;
    // Under the lock: clears the busy flag and answers the item to start next, if any.
    std::shared_ptr<RVChatLoadItem> nextAfterRemovingFirst();

    mutable std::mutex m_loadLock; // "com.calvero.message.chatload.lock": m_audioList, m_audioLoading
    std::deque<std::shared_ptr<RVChatLoadItem>> m_audioList;
    bool m_audioLoading = false;
    DurationReader m_durationReader; // guarded by m_loadLock
};

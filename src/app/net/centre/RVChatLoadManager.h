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
// (larger than its message states, stalled, redirected away); the object is the message.
inline const QString WQNotificationVoiceDownloadStopped =
    QStringLiteral("WQNotificationVoiceDownloadStopped");

// Fetches the audio of received voice messages one at a time, in the order asked for, into the
// signed-in user's voice folder; records the path and duration in the stored message (the
// server's duration stays when the file's own cannot be read). A failing file is tried again at
// once, five times, then dropped without a word; one the HTTP layer stopped (past the size its
// message states, stalled, redirected away) is dropped at once and announced, as the same answer
// would only stop it again.
class RVChatLoadManager : public UserSessionService {
public:
    // Whole seconds of a voice file; nullopt when it cannot be read.
    using DurationReader = std::function<std::optional<int>(const QString& path)>;
    static constexpr int kMaxRetryCount = 5;

    static RVChatLoadManager& shared();

    // Main thread. A message without a file URL or guid, or one already waiting, is ignored.
    void loadAudioMessage(const std::shared_ptr<RVMessageItem>& message);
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
    void downloadStopped(const std::shared_ptr<RVChatLoadItem>& item);
    // Whether the item is still the one the queue is working on (not emptied meanwhile).
    [[nodiscard]] bool isCurrent(const std::shared_ptr<RVChatLoadItem>& item) const;
    // Under the lock: clears the busy flag and answers the item to start next, if any.
    std::shared_ptr<RVChatLoadItem> nextAfterRemovingFirst();

    mutable std::mutex m_loadLock; // "com.calvero.message.chatload.lock": m_audioList, m_audioLoading
    std::deque<std::shared_ptr<RVChatLoadItem>> m_audioList;
    bool m_audioLoading = false;
    DurationReader m_durationReader; // guarded by m_loadLock
};

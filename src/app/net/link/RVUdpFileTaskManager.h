#pragma once

#include "RVUdpFileTaskItem.h"
#include "UserSession.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

class UdpFileUpload;

// Uploads files through the upload library: names each task, keeps the caller's handlers under
// that name and calls them on the main thread. Input errors answer at once, on the caller's
// thread, with result 101 and no task id. Uploads belong to the session they were started in: its
// end cancels them, and their handlers are never called.
class RVUdpFileTaskManager : public UserSessionService {
public:
    using Completion = RVUdpFileTaskItem::Completion;
    using Progress = RVUdpFileTaskItem::Progress;

    static constexpr qint64 kResultSuccess = 100;
    static constexpr qint64 kResultInputError = 101;

    static RVUdpFileTaskManager& shared();

    void setupWithProjectType(quint64 projectType, qint64 appEnv);
    // Points both file-server lists at this server (the deployment's lists otherwise come from
    // the settings file).
    void setupFileServerWithBaseUrl(const QUrl& baseUrl);

    std::optional<QString> uploadFileWithModuleType(unsigned int moduleType, const QString& filepath, int uid,
                                                    Progress progressHandler, Completion completionHandler);
    std::optional<QString> uploadFileWithModuleType(unsigned int moduleType,
                                                    const std::optional<QByteArray>& data,
                                                    const QString& filename, int uid,
                                                    Progress progressHandler, Completion completionHandler);
    std::optional<QString> uploadFileWithModuleType(unsigned int moduleType, const QStringList& pathList,
                                                    int uid, Progress progressHandler,
                                                    Completion completionHandler);
    std::optional<QString> uploadFileWithModuleType(unsigned int moduleType,
                                                    const QList<QByteArray>& dataList,
                                                    const QStringList& filenameList, int uid,
                                                    Progress progressHandler, Completion completionHandler);
    // One file under a task id of the caller's choosing (a new one when it is empty).
    std::optional<QString> uploadFileWithModuleTypeReqGuid(unsigned int moduleType, const QString& reqGuid,
                                                           const QString& filepath, int uid,
                                                           Progress progressHandler,
                                                           Completion completionHandler);

    void cancelUploadFileTaskWithGuid(const QString& guid);
    void userSessionDidEnd() override;

    // Hooks of the library's tasks, on its thread.
    void udpFileUploadProgressWithGuid(const QString& guid, int totalCount, int completedCount, int rate,
                                       int multifileIndex);
    // error: why it failed, in the file server's words; empty when it said nothing.
    void udpFileUploadFinishWithResult(qint64 result, const QString& guid, const QStringList& urlList,
                                       const QString& error = {});

    // 12 hex digits of MD5(name before the first dot + time) followed by "." and the last part.
    [[nodiscard]] static QString createHashName(const QString& name);
    [[nodiscard]] static QString hashWithString(const QString& text);

    [[nodiscard]] quint64 projectType() const { return m_projectType; }
    [[nodiscard]] qint64 appEnv() const { return m_appEnv; }
    [[nodiscard]] int pendingCount() const;

private:
    RVUdpFileTaskManager();
    QString backFileUploadGuid();
    void setupFileTaskConfig(const std::shared_ptr<UdpFileUpload>& file, unsigned int moduleType);
    QString startTask(const QString& taskId, unsigned int moduleType,
                      const std::vector<std::shared_ptr<UdpFileUpload>>& files, Progress progressHandler,
                      Completion completionHandler);
    [[nodiscard]] QString fileServerList(bool release) const;

    std::atomic<int> m_reqGuid{1};
    std::atomic<quint64> m_projectType{0};
    std::atomic<qint64> m_appEnv{0};
    mutable std::mutex
        m_lock; // "com.calvero.uploadFile.manager.lock": guards the task map and m_serverOverride
    std::map<QString, RVUdpFileTaskItem> m_mutableUploadTaskKeyedByGuid;
    QString m_serverOverride;
};

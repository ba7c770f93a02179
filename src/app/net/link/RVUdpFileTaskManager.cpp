/*
 * Takes uploads from the input check to the final answer. Each upload method checks its input,
 * settles the task id and wraps the files; startTask then stores the handlers under that id and
 * hands the task to RVFileTransfer. The library's hooks come back with the same id, look the
 * handlers up under m_lock and call them on the main thread with the lock released. A task counts
 * as running for as long as its map entry exists, so whichever of finish, cancel and session end
 * removes the entry first decides whether the completion is called.
 */
#include "RVUdpFileTaskManager.h"

#include "AppConfig.h"
#include "Clock.h"
#include "Dispatch.h"
#include "Md5Hex.h"
#include "RVFileTransfer.h"
#include "UdpFileUpload.h"
#include "WQUdpFileTask.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString kPathEmptyText = QStringLiteral("文件路径不能为空");
const QString kNoDataText = QStringLiteral("无文件数据");
const QString kNameEmptyText = QStringLiteral("文件名称不能为空");
const QString kCountMismatchText = QStringLiteral("上传文件个数与文件名称个数不匹配");
// Used in the built-in list and for a base address that names no port.
constexpr int kFileServerPort = 9041;

QString defaultServerList() {
    return QString::fromUtf8(
        QJsonDocument(QJsonArray{QJsonObject{{QStringLiteral("host"), QStringLiteral("127.0.0.1")},
                                             {QStringLiteral("ip"), QStringLiteral("127.0.0.1")},
                                             {QStringLiteral("port"), kFileServerPort}}})
            .toJson(QJsonDocument::Compact));
}

// Input errors answer at once, on the caller's thread, before any task id is taken.
std::optional<QString> rejectInput(const RVUdpFileTaskManager::Completion& completion, const QString& text) {
    if (completion) {
        completion(RVUdpFileTaskManager::kResultInputError, QString(), std::nullopt, text);
    }
    // Lets an upload method reject and return in one statement; its caller gets nullopt in place
    // of a task id.
    return std::nullopt;
}

} // namespace

RVUdpFileTaskManager& RVUdpFileTaskManager::shared() {
    static RVUdpFileTaskManager instance;
    return instance;
}

RVUdpFileTaskManager::RVUdpFileTaskManager() {
    // Registers for userSessionDidEnd, which cancels the uploads still running.
    UserSession::addService(this);
}

// Both values are read each time an upload starts, so a change applies to the uploads started
// after it. Until this is called both are 0, which selects the test server list without HTTPS.
void RVUdpFileTaskManager::setupWithProjectType(quint64 projectType, qint64 appEnv) {
    m_projectType = projectType;
    m_appEnv = appEnv;
}

void RVUdpFileTaskManager::setupFileServerWithBaseUrl(const QUrl& baseUrl) {
    // The one host fills both the host and the ip entry.
    const QJsonArray list{QJsonObject{{QStringLiteral("host"), baseUrl.host()},
                                      {QStringLiteral("ip"), baseUrl.host()},
                                      {QStringLiteral("port"), baseUrl.port(kFileServerPort)}}};
    std::lock_guard lock(m_lock);
    m_serverOverride = QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

QString RVUdpFileTaskManager::fileServerList(bool release) const {
    {
        // An override wins whichever list was asked for. The lock covers only this check and is
        // released before the settings are read.
        std::lock_guard lock(m_lock);
        if (!m_serverOverride.isEmpty()) {
            return m_serverOverride;
        }
    }
    return AppConfig::string(release ? QStringLiteral("fileServers.release")
                                     : QStringLiteral("fileServers.test"),
                             defaultServerList());
}

QString RVUdpFileTaskManager::backFileUploadGuid() {
    // The counter starts at 1 and is raised before use, so the first id is FILE_GUID_2. It is
    // atomic, so uploads started on different threads get different ids.
    return QStringLiteral("FILE_GUID_%1").arg(++m_reqGuid);
}

int RVUdpFileTaskManager::pendingCount() const {
    std::lock_guard lock(m_lock);
    return int(m_mutableUploadTaskKeyedByGuid.size());
}

void RVUdpFileTaskManager::setupFileTaskConfig(const std::shared_ptr<UdpFileUpload>& file,
                                               unsigned int moduleType) {
    Q_UNUSED(file);
    // Server and HTTPS are settings of the shared transfer object, not of the file, so they are
    // set again for each file added. Other module types, and project types above 1, leave them as
    // they stand.
    if (moduleType != 0 || m_projectType > 1) {
        return;
    }
    auto& transfer = RVFileTransfer::Instance();
    const bool release = m_appEnv != 0;
    transfer.SetUseHttps(release);
    transfer.SetFileServer(fileServerList(release));
}

QString RVUdpFileTaskManager::startTask(const QString& taskId, unsigned int moduleType,
                                        const std::vector<std::shared_ptr<UdpFileUpload>>& files,
                                        Progress progressHandler, Completion completionHandler) {
    {
        // The handlers are stored before the task is handed over, because a hook may run on the
        // library's thread straight away and drops its report when it finds no entry. Starting a
        // task under an id that is already in the map replaces the handlers kept there.
        std::lock_guard lock(m_lock);
        m_mutableUploadTaskKeyedByGuid[taskId] =
            RVUdpFileTaskItem{taskId, std::move(completionHandler), std::move(progressHandler)};
    }
    auto task = std::make_shared<WQUdpFileTask>(taskId);
    for (const auto& file : files) {
        setupFileTaskConfig(file, moduleType);
        task->AddUploadFile(file);
    }
    RVFileTransfer::Instance().AddFileUploadTask(task);
    return taskId;
}

std::optional<QString> RVUdpFileTaskManager::uploadFileWithModuleType(unsigned int moduleType,
                                                                      const QString& filepath, int uid,
                                                                      Progress progressHandler,
                                                                      Completion completionHandler) {
    return uploadFileWithModuleTypeReqGuid(moduleType, QString(), filepath, uid, std::move(progressHandler),
                                           std::move(completionHandler));
}

std::optional<QString> RVUdpFileTaskManager::uploadFileWithModuleTypeReqGuid(unsigned int moduleType,
                                                                             const QString& reqGuid,
                                                                             const QString& filepath, int uid,
                                                                             Progress progressHandler,
                                                                             Completion completionHandler) {
    // Checked before an id is made, so a rejected call uses up no number.
    if (filepath.isEmpty()) {
        return rejectInput(completionHandler, kPathEmptyText);
    }
    const QString taskId = reqGuid.isEmpty() ? backFileUploadGuid() : reqGuid;
    auto file = std::make_shared<UdpFileUpload>(quint32(uid), taskId, filepath);
    return startTask(taskId, moduleType, {file}, std::move(progressHandler), std::move(completionHandler));
}

std::optional<QString> RVUdpFileTaskManager::uploadFileWithModuleType(unsigned int moduleType,
                                                                      const std::optional<QByteArray>& data,
                                                                      const QString& filename, int uid,
                                                                      Progress progressHandler,
                                                                      Completion completionHandler) {
    // Only an absent value counts as no data; a present but empty byte array passes this check.
    if (!data) {
        return rejectInput(completionHandler, kNoDataText);
    }
    if (filename.isEmpty()) {
        return rejectInput(completionHandler, kNameEmptyText);
    }
    const QString taskId = backFileUploadGuid();
    // The bytes go in as the third argument where the path form passes a path, and the hashed name
    // takes the place of the task id.
    auto file = std::make_shared<UdpFileUpload>(quint32(uid), createHashName(filename), *data);
    return startTask(taskId, moduleType, {file}, std::move(progressHandler), std::move(completionHandler));
}

std::optional<QString> RVUdpFileTaskManager::uploadFileWithModuleType(unsigned int moduleType,
                                                                      const QStringList& pathList, int uid,
                                                                      Progress progressHandler,
                                                                      Completion completionHandler) {
    if (pathList.isEmpty()) {
        return rejectInput(completionHandler, kPathEmptyText);
    }
    // One id covers the whole list, so the caller gets a single completion, and progress reports
    // tell the files apart by index.
    const QString taskId = backFileUploadGuid();
    std::vector<std::shared_ptr<UdpFileUpload>> files;
    for (const QString& path : pathList) {
        files.push_back(std::make_shared<UdpFileUpload>(quint32(uid), taskId, path));
    }
    return startTask(taskId, moduleType, files, std::move(progressHandler), std::move(completionHandler));
}

std::optional<QString> RVUdpFileTaskManager::uploadFileWithModuleType(unsigned int moduleType,
                                                                      const QList<QByteArray>& dataList,
                                                                      const QStringList& filenameList,
                                                                      int uid, Progress progressHandler,
                                                                      Completion completionHandler) {
    if (dataList.isEmpty()) {
        return rejectInput(completionHandler, kNoDataText);
    }
    // Names and data are paired by index, so the counts have to match before the loop reads
    // filenameList.at(i).
    if (dataList.size() != filenameList.size()) {
        return rejectInput(completionHandler, kCountMismatchText);
    }
    const QString taskId = backFileUploadGuid();
    std::vector<std::shared_ptr<UdpFileUpload>> files;
    for (qsizetype i = 0; i < dataList.size(); ++i) {
        files.push_back(std::make_shared<UdpFileUpload>(quint32(uid), createHashName(filenameList.at(i)),
                                                        dataList.at(i)));
    }
    return startTask(taskId, moduleType, files, std::move(progressHandler), std::move(completionHandler));
}

void RVUdpFileTaskManager::cancelUploadFileTaskWithGuid(const QString& guid) {
    if (guid.isEmpty()) {
        return;
    }
    // Called before m_lock is taken, since the hooks take the same non-recursive lock. Erasing the
    // entry afterwards silences a finish that is already waiting for the main thread.
    RVFileTransfer::Instance().CancelSendFile(guid);
    std::lock_guard lock(m_lock);
    m_mutableUploadTaskKeyedByGuid.erase(guid);
}

void RVUdpFileTaskManager::userSessionDidEnd() {
    std::map<QString, RVUdpFileTaskItem> running;
    {
        std::lock_guard lock(m_lock);
        // The swap empties the map in one step, so hooks that arrive while the cancels below are
        // running find no entry. The cancels are then made without the lock.
        running.swap(m_mutableUploadTaskKeyedByGuid);
    }
    for (const auto& task : running) {
        RVFileTransfer::Instance().CancelSendFile(task.first);
    }
}

void RVUdpFileTaskManager::udpFileUploadProgressWithGuid(const QString& guid, int totalCount,
                                                         int completedCount, int rate, int multifileIndex) {
    Progress progress;
    {
        std::lock_guard lock(m_lock);
        auto it = m_mutableUploadTaskKeyedByGuid.find(guid);
        if (it == m_mutableUploadTaskKeyedByGuid.end() || !it->second.progressHandler) {
            return;
        }
        // Copied, so the handler stays valid after the lock is released even if the task finishes
        // meanwhile.
        progress = it->second.progressHandler;
    }
    // The cap leaves it to the completion to announce the end: 50 of 200 gives 0.25, but 200 of
    // 200 gives 0.99. A total of 0 is divided as 1.
    const double percent = std::min(0.99, double(completedCount) / double(totalCount == 0 ? 1 : totalCount));
    dispatch::onMain([progress, guid, totalCount, completedCount, rate, multifileIndex, percent] {
        progress(guid, totalCount, completedCount, rate, multifileIndex, percent);
    });
}

void RVUdpFileTaskManager::udpFileUploadFinishWithResult(qint64 result, const QString& guid,
                                                         const QStringList& urlList, const QString& error) {
    {
        std::lock_guard lock(m_lock);
        // Only spares a trip to the main thread for a task that is already gone. The entry stays
        // in the map, because the lookup on the main thread decides.
        if (!m_mutableUploadTaskKeyedByGuid.count(guid)) {
            return;
        }
    }
    dispatch::onMain([this, result, guid, urlList, error] {
        Completion completion;
        {
            // Taken here, not at the hook: a cancel in between must still win.
            std::lock_guard lock(m_lock);
            auto it = m_mutableUploadTaskKeyedByGuid.find(guid);
            if (it == m_mutableUploadTaskKeyedByGuid.end()) {
                return;
            }
            // Moved out and erased in the same locked step, so a second finish for this id finds
            // nothing. The call comes after the lock is released, since a completion may start or
            // cancel uploads, which take m_lock again.
            completion = std::move(it->second.completionHandler);
            m_mutableUploadTaskKeyedByGuid.erase(it);
        }
        if (completion) {
            completion(result, guid, urlList, error);
        }
    });
}

QString RVUdpFileTaskManager::hashWithString(const QString& text) {
    return md5Hex(text.toUtf8());
}

QString RVUdpFileTaskManager::createHashName(const QString& name) {
    // For "photo.old.png" at 1700000000.5 the hashed text is "photo1700000000.500000" and the
    // result is 12 hex digits plus ".png". A name without a dot is both first and last part, so
    // "photo" ends in ".photo". The time gives the same name a different result on a later upload.
    const QStringList parts = name.split(QLatin1Char('.'));
    const QString time = QString::number(Clock::nowSeconds(), 'f', 6);
    return hashWithString(parts.first() + time).left(12) + QLatin1Char('.') + parts.last();
}

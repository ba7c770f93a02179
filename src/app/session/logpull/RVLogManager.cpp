/*
 * Turns a pull request into uploads and reports, one step calling the next. didReceivePullLogReq
 * stores the request in the archive file, startReadLog takes the first entry as m_currentLogItem,
 * readLogFileList attaches the matching files, and each file then goes through reqForUploadLogFile
 * and reqForLogPush. finishCurrentFile and finishCurrentItem move on and end in startReadLog
 * again, so a set m_currentLogItem is what marks the manager as busy. The archive is read and
 * rewritten on each change and entries are found again by pullId. Replies and timers carry the
 * value of m_generation from their start and do nothing once reset() has raised it.
 */
#include "RVLogManager.h"

#include "Clock.h"
#include "Log.h"
#include "NotificationCenter.h"
#include "Paths.h"
#include "RVAccountManager.h"
#include "RVDateHelper.h"
#include "RVLoggerManager.h"
#include "RVNetworkNotifications.h"
#include "RVNetworkReachabilityManager.h"
#include "RVUdpFileTaskManager.h"
#include "RVUdpNetwork.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QRandomGenerator>
#include <QSaveFile>

#include <algorithm>
#include <limits>

namespace {

QString fileNames(const QList<RVLogFileItem>& files) {
    QStringList names;
    for (const RVLogFileItem& file : files) {
        names << file.filePathName;
    }
    return names.join(QLatin1Char(','));
}

} // namespace

// The instance is created on first use and not deleted, so no destructor of it runs while static
// objects are torn down at exit.
RVLogManager& RVLogManager::sharedLogManager() {
    static RVLogManager* instance = new RVLogManager();
    return *instance;
}

RVLogManager::RVLogManager() {
    UserSession::addService(this);
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(RVNetworkingReachabilityDidChangeNotification, this, [this](const Notification& note) {
        // A value of zero is passed over; another status resumes the work just as a UDP login
        // does.
        if (note.object.toInt() != 0) {
            networkDidReturn();
        }
    });
    center.addObserver(RVUserDidUDPLoginSuccessNotification, this,
                       [this](const Notification&) { networkDidReturn(); });
}

QString RVLogManager::logListArchiverPath() const {
    return Paths::documents() + QLatin1Char('/') + kArchiveName;
}

QList<RVLogItem> RVLogManager::readQueue() const {
    QFile file(logListArchiverPath());
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    // A file that does not read as a list counts as an empty queue; the next write replaces it.
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    QList<RVLogItem> queue;
    for (const QJsonValue& entry : document.array()) {
        if (entry.isObject()) {
            queue.append(RVLogItem::fromJson(entry.toObject()));
        }
    }
    return queue;
}

// QSaveFile writes to a temporary file and replaces the archive only in commit(), so a write that
// fails midway leaves the former queue on disk. The failure is logged and not returned to the
// caller.
void RVLogManager::writeQueue(const QList<RVLogItem>& queue) {
    QJsonArray entries;
    for (const RVLogItem& item : queue) {
        entries.append(item.toJson());
    }
    Paths::ensureDir(Paths::documents());
    QSaveFile file(logListArchiverPath());
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QJsonDocument(entries).toJson(QJsonDocument::Compact)) < 0 || !file.commit()) {
        logError(QStringLiteral("日志__拉取队列无法保存"));
    }
}

void RVLogManager::didReceivePullLogReq(const RVLogItem& item) {
    logInfo(QStringLiteral("日志__收到拉取通知"));
    // The id is what takes an item out of the queue again: one without it would stay for ever.
    if (item.pullId.isEmpty()) {
        logWarning(QStringLiteral("日志__拉取通知没有编号，不处理"));
        return;
    }
    // The same range again brings the same files: it joins the request that has them already.
    const auto sameRange = [&item](const RVLogItem& other) {
        // The times are compared as text, before intValue() reads them, so only identical strings
        // count as the same range.
        return other.startTime == item.startTime && other.endTime == item.endTime;
    };
    const QList<RVLogItem> queue = readQueue();
    if ((m_currentLogItem && sameRange(*m_currentLogItem)) ||
        std::any_of(queue.begin(), queue.end(), sameRange)) {
        logInfo(QStringLiteral("日志__同一时段的拉取已在队列中"));
        // Nothing was added, but the queue may be idle, for instance after a login; when work is
        // running this call returns at once.
        startReadLog();
        return;
    }
    // The request being worked on stays in the archive until it is finished, so it counts towards
    // the 20 as well.
    if (queue.size() >= kMaxQueuedPulls) {
        logWarning(QStringLiteral("日志__拉取队列已满，不处理"));
        return;
    }
    addLogItem(item);
    startReadLog();
}

void RVLogManager::addLogItem(const RVLogItem& item) {
    QList<RVLogItem> queue = readQueue();
    queue.append(item);
    writeQueue(queue);
}

void RVLogManager::removeLogItem(const RVLogItem& item) {
    QList<RVLogItem> queue = readQueue();
    // Each entry with this pullId goes, wherever it stands. An empty id matches nothing, so it
    // cannot sweep out other entries that lack one.
    queue.removeIf(
        [&](const RVLogItem& entry) { return !item.pullId.isEmpty() && entry.pullId == item.pullId; });
    writeQueue(queue);
}

// Drops the head and appends the item at the tail: with A current, [A, B, C] becomes [B, C, A].
// The work on A goes on from m_currentLogItem, and later changes find its entry by id, not by
// position. After a restart B would be the first one taken.
void RVLogManager::replaceFirstLogItem(const RVLogItem& item) {
    QList<RVLogItem> queue = readQueue();
    if (!queue.isEmpty()) {
        queue.removeFirst();
    }
    queue.append(item);
    writeQueue(queue);
}

// Called after a finished file has left the list, so that a restart goes on with the files that
// remain. The file in progress is still in the stored list and would be uploaded again.
void RVLogManager::storeCurrentItem() {
    if (!m_currentLogItem) {
        return;
    }
    QList<RVLogItem> queue = readQueue();
    for (RVLogItem& entry : queue) {
        if (entry.pullId == m_currentLogItem->pullId) {
            entry = *m_currentLogItem;
        }
    }
    writeQueue(queue);
}

void RVLogManager::startReadLog() {
    // The current item may also be waiting for a timer or for the network. Starting another one
    // here would overwrite it; finishCurrentItem calls this method again when it is done.
    if (m_currentLogItem) {
        logInfo(QStringLiteral("日志__有文件正在上传中"));
        return;
    }
    logInfo(QStringLiteral("日志__开始读取或轮询文件"));
    // Uploads need a signed-in user; the queue waits for the next request or launch.
    if (RVAccountManager::currentUid() <= 0) {
        return;
    }
    const QList<RVLogItem> queue = readQueue();
    if (queue.isEmpty()) {
        return;
    }
    m_currentLogItem = queue.first();
    m_tries = 0;
    // An entry that already has files was interrupted earlier: it continues with those instead of
    // choosing from the logs anew.
    if (m_currentLogItem->logFileList && !m_currentLogItem->logFileList->isEmpty()) {
        startLogFileUpload();
    } else {
        readLogFileList(*m_currentLogItem);
    }
}

qint64 RVLogManager::intValue(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace()) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    qint64 value = 0;
    // One above the largest 32-bit value, so that "-2147483648" still reaches the minimum exactly.
    // Capping at each digit keeps value * 10 far from overflowing: "99999999999" stays at
    // 2147483648 and the clamp below makes it 2147483647.
    constexpr qint64 kLimit = qint64(std::numeric_limits<qint32>::max()) + 1;
    while (i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9')) {
        value = std::min(value * 10 + (text.at(i).unicode() - '0'), kLimit);
        ++i;
    }
    value = negative ? -value : value;
    return std::clamp<qint64>(value, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
}

QStringList RVLogManager::chooseLogFiles(const QStringList& namesNewestFirst, qint64 start, qint64 end) {
    QStringList chosen;
    // A range of one second still wants the file that holds that second.
    const qint64 last = std::max(end, start + 1);
    // The names come newest first; walking backwards gives the result, and so the uploads, in
    // order of time.
    for (qsizetype i = namesNewestFirst.size() - 1; i >= 0; --i) {
        // The part before the first dot is the file's start time: "200.log" gives 200.
        const qint64 begins = intValue(namesNewestFirst.at(i).section(QLatin1Char('.'), 0, 0));
        const bool newest = i == 0;
        const qint64 nextBegins = newest
                                      ? std::numeric_limits<qint64>::max()
                                      : intValue(namesNewestFirst.at(i - 1).section(QLatin1Char('.'), 0, 0));
        // With files starting at 100, 200 and 300, the range 150 to 250 takes 100 (its successor
        // starts at 200, after 150) and 200, but not 300. For start and end both 200, last is 201
        // and only the file of 200 is taken. An end before the start is treated the same way, as
        // one second.
        if (begins < last && nextBegins > start) {
            chosen << namesNewestFirst.at(i);
        }
    }
    return chosen;
}

// The item is taken by value because callers pass *m_currentLogItem, which is reset or assigned in
// here while the item is still needed.
void RVLogManager::readLogFileList(RVLogItem item) {
    const auto logger = RVLoggerManager::getCurrentFileLogger();
    // Without a file logger there are no names, and the request ends like one whose range matches
    // no file.
    const QStringList names = logger ? logger->logFileManager()->sortedLogFileNames() : QStringList();
    QList<RVLogFileItem> files;
    for (const QString& name : chooseLogFiles(names, intValue(item.startTime), intValue(item.endTime))) {
        const qint64 begins = intValue(name.section(QLatin1Char('.'), 0, 0));
        files.append(RVLogFileItem::factoryFileItem(RVDateHelper::dateWithTimestamp(begins, 0), name));
    }
    if (files.isEmpty()) {
        logInfo(QStringLiteral("日志__没有找到合适的日志文件"));
        // The entry must leave the archive and the current item must be cleared before
        // startReadLog() runs: otherwise it would pick the same entry again, or return because it
        // looks busy.
        removeLogItem(item);
        m_currentLogItem.reset();
        startReadLog();
        return;
    }
    item.logFileList = files;
    m_currentLogItem = item;
    logInfo(QStringLiteral("日志__找到对应拉取日志=%1").arg(fileNames(files)));
    // The chosen list is stored before the first upload starts, so an interrupted request keeps
    // its choice of files.
    replaceFirstLogItem(item);
    startLogFileUpload();
}

void RVLogManager::startLogFileUpload() {
    logInfo(QStringLiteral("日志__开始上传"));
    if (!m_currentLogItem || !m_currentLogItem->logFileList || m_currentLogItem->logFileList->isEmpty()) {
        finishCurrentItem();
        return;
    }
    const RVLogFileItem file = m_currentLogItem->logFileList->first();
    // A file that has vanished from disk since it was chosen is skipped as finished, with no
    // report to the server.
    if (QFileInfo::exists(file.filePath())) {
        reqForUploadLogFile(file);
        return;
    }
    finishCurrentFile();
}

void RVLogManager::finishCurrentFile() {
    // The count belongs to one file; the next one starts with all its tries.
    m_tries = 0;
    if (!m_currentLogItem || !m_currentLogItem->logFileList) {
        finishCurrentItem();
        return;
    }
    if (!m_currentLogItem->logFileList->isEmpty()) {
        m_currentLogItem->logFileList->removeFirst();
    }
    if (m_currentLogItem->logFileList->isEmpty()) {
        finishCurrentItem();
        return;
    }
    storeCurrentItem();
    startLogFileUpload();
}

// The archive entry is removed first, while the current item still supplies its id; the item is
// then cleared so that startReadLog() can take the next request.
void RVLogManager::finishCurrentItem() {
    if (m_currentLogItem) {
        removeLogItem(*m_currentLogItem);
    }
    m_currentLogItem.reset();
    m_tries = 0;
    startReadLog();
}

void RVLogManager::retryLater(std::function<void()> attempt) {
    // Offline, every try would fail: waiting costs no try, so the pull is not given up.
    if (!RVNetworkReachabilityManager::isReachable()) {
        logInfo(QStringLiteral("日志__网络不可用，等待网络恢复"));
        m_attemptAwaitingNetwork = std::move(attempt);
        return;
    }
    // The tenth counted failure gives the file up, so there are at most nine timed retries. A
    // successful upload sets the count back to 0, which gives the report its own ten tries.
    if (++m_tries >= kMaxTries) {
        logWarning(QStringLiteral("日志__多次失败，跳过这个文件"));
        finishCurrentFile();
        return;
    }
    const quint64 generation = m_generation;
    Clock::schedule(
        getSyncRandomTime(),
        [this, generation, attempt = std::move(attempt)] {
            if (generation == m_generation) {
                attempt();
            }
        },
        this);
}

// The reply may come after a logout, or after this object is gone, hence the guarded pointer and
// the generation. A failure repeats this same file through retryLater.
void RVLogManager::reqForUploadLogFile(const RVLogFileItem& file) {
    QPointer<RVLogManager> self(this);
    const quint64 generation = m_generation;
    RVUdpFileTaskManager::shared().uploadFileWithModuleType(
        0, file.filePath(), RVAccountManager::currentUid(), {},
        [self, generation, file](qint64 result, const QString&, const std::optional<QStringList>& urls,
                                 const QString&) {
            if (!self || generation != self->m_generation) {
                return;
            }
            // A success code without an address is retried like a failure, since the report needs
            // the address.
            if (result == RVUdpFileTaskManager::kResultSuccess && urls && !urls->isEmpty()) {
                logInfo(QStringLiteral("日志__上传日志文件成功%1").arg(urls->first()));
                RVLogFileItem uploaded = file;
                uploaded.fileUrl = urls->first();
                // The next delay then starts near the bottom again: getSyncRandomTime() raises 1
                // to 2 and returns 2 s, and the call after it returns 8 s.
                self->m_syncRandomTime = 1;
                self->m_tries = 0;
                self->reqForLogPush(uploaded);
                return;
            }
            self->retryLater([self, file] {
                if (self) {
                    self->reqForUploadLogFile(file);
                }
            });
        });
}

void RVLogManager::reqForLogPush(const RVLogFileItem& file) {
    logInfo(QStringLiteral("日志__上传完日志发送给服务端"));
    if (!m_currentLogItem) {
        return;
    }
    const QVariantMap record{{QStringLiteral("file_name"), file.filename},
                             {QStringLiteral("file_url"), file.fileUrl},
                             {QStringLiteral("pull_id"), m_currentLogItem->pullId}};
    QPointer<RVLogManager> self(this);
    const quint64 generation = m_generation;
    RVUdpNetwork::shared().reqWithInterface(
        kReportInterface, record,
        [self, generation, file](unsigned int status, int, const QString&, const QVariant&) {
            if (!self || generation != self->m_generation) {
                return;
            }
            if (status == 0) {
                self->finishCurrentFile();
                return;
            }
            // Only the report is repeated: the file is already uploaded and its address travels
            // along in the captured copy.
            self->retryLater([self, file] {
                if (self) {
                    self->reqForLogPush(file);
                }
            });
        });
}

void RVLogManager::networkDidReturn() {
    if (m_attemptAwaitingNetwork) {
        logInfo(QStringLiteral("日志__网络恢复，继续上传"));
        // The member is emptied before the call, because the attempt may fail offline again and
        // store a new one; clearing it afterwards would lose that one.
        std::exchange(m_attemptAwaitingNetwork, nullptr)();
        return;
    }
    startReadLog();
}

// Returns the seconds to wait and raises the counter. Starting from 0, two calls give 2 s, the
// next seven 8 s, and from the tenth on a random 3 to 22 s. Giving up a file does not lower the
// counter, so the following file starts with the longer waits.
double RVLogManager::getSyncRandomTime() {
    m_syncRandomTime += 1;
    if (m_syncRandomTime < 3) {
        return 2.0;
    }
    if (m_syncRandomTime < 10) {
        return 8.0;
    }
    return double(QRandomGenerator::global()->generate() % 20 + 3);
}

void RVLogManager::appLaunchFinish() {
    Clock::schedule(
        kLaunchDelay, [this] { startReadLog(); }, this);
}

void RVLogManager::userSessionDidEnd() {
    reset();
}

void RVLogManager::reset() {
    // Replies still on their way hold the old number and are dropped; cancelling the timers alone
    // would not stop them. The archive is left as it is.
    ++m_generation;
    Clock::cancelAll(this);
    m_currentLogItem.reset();
    m_attemptAwaitingNetwork = nullptr;
    m_tries = 0;
    m_syncRandomTime = 0;
}

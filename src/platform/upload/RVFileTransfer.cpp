/*
 * Passes upload tasks from callers on any thread to the transfer thread, which holds one UploadJob
 * per task guid. Adding and cancelling only post a queued call to this object, so m_jobs needs no
 * lock, while the server settings, read on the caller's thread, sit behind m_mutex. A job leaves
 * the map when it finishes, is cancelled or is replaced by a task with the same guid.
 */
#include "RVFileTransfer.h"

#include "UdpFileUploadTask.h"
#include "UploadJob.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>

RVFileTransfer& RVFileTransfer::Instance() {
    static auto* instance = new RVFileTransfer();
    return *instance;
}

RVFileTransfer::RVFileTransfer() {
    m_thread.start(this, QStringLiteral("upload"), [this] {
        // Jobs go before the network manager, because the replies their cancel() aborts belong to
        // it.
        for (auto& [guid, job] : m_jobs) {
            job->cancel();
            delete job;
        }
        m_jobs.clear();
        delete m_network;
        m_network = nullptr;
    });
    // Queued so that the manager is made on its parent's thread; posted first, it runs before any
    // task's call.
    QMetaObject::invokeMethod(
        this, [this] { m_network = new QNetworkAccessManager(this); }, Qt::QueuedConnection);
}

void RVFileTransfer::SetUseHttps(bool useHttps) {
    std::lock_guard lock(m_mutex);
    m_useHttps = useHttps;
}

// With no usable entry the earlier server stays. A port sent as text, such as "8080", reads as 0
// and its entry is passed over.
void RVFileTransfer::SetFileServer(const QString& serverList) {
    const QJsonArray servers = QJsonDocument::fromJson(serverList.toUtf8()).array();
    for (const auto& entry : servers) {
        const QJsonObject server = entry.toObject();
        const QString host = server.value(QStringLiteral("host")).toString();
        const QString address = host.isEmpty() ? server.value(QStringLiteral("ip")).toString() : host;
        const int port = server.value(QStringLiteral("port")).toInt();
        if (!address.isEmpty() && port > 0 && port < 65536) {
            std::lock_guard lock(m_mutex);
            m_host = address;
            m_port = port;
            return;
        }
    }
}

QUrl RVFileTransfer::uploadUrl() const {
    std::lock_guard lock(m_mutex);
    if (m_host.isEmpty()) {
        return {};
    }
    QUrl url;
    url.setScheme(m_useHttps ? QStringLiteral("https") : QStringLiteral("http"));
    url.setHost(m_host);
    url.setPort(m_port);
    url.setPath(QStringLiteral("/upload"));
    return url;
}

void RVFileTransfer::AddFileUploadTask(std::shared_ptr<UdpFileUploadTask> task) {
    if (!task) {
        return;
    }
    // Taken now: a server or scheme set after this call does not change the queued task.
    const QUrl url = uploadUrl();
    QMetaObject::invokeMethod(
        this,
        [this, task, url] {
            const QString guid = task->GetGuid();
            if (auto it = m_jobs.find(guid); it != m_jobs.end()) {
                it->second->cancel();
                it->second->deleteLater();
                m_jobs.erase(it);
            }
            auto* job = new UploadJob(
                task, url, m_network, [this, guid] { finishJob(guid); }, this);
            // Stored before start(), which can finish at once, as on an empty URL; stored
            // afterwards, the finished job would stay in the map.
            m_jobs[guid] = job;
            job->start();
        },
        Qt::QueuedConnection);
}

// Called from within the job's own finish(), hence deleteLater() and not delete.
void RVFileTransfer::finishJob(const QString& guid) {
    if (auto it = m_jobs.find(guid); it != m_jobs.end()) {
        it->second->deleteLater();
        m_jobs.erase(it);
    }
}

void RVFileTransfer::CancelSendFile(const QString& guid) {
    QMetaObject::invokeMethod(
        this,
        [this, guid] {
            if (auto it = m_jobs.find(guid); it != m_jobs.end()) {
                it->second->cancel();
                it->second->deleteLater();
                m_jobs.erase(it);
            }
        },
        Qt::QueuedConnection);
}

#pragma once

#include "ObjectThread.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <map>
#include <memory>

class QNetworkAccessManager;
class UdpFileUploadTask;
class UploadJob;

// The transfer service, one per process: sends upload tasks to the file server over HTTP
// (POST /upload, one multipart request per file) on its own thread. Public operations may be
// called from any thread. Certificates are always checked when HTTPS is on.
class RVFileTransfer : public QObject {
    Q_OBJECT
public:
    static RVFileTransfer& Instance();

    void SetUseHttps(bool useHttps);
    // A JSON array of {"host","ip","port"}; the first usable entry is the server.
    void SetFileServer(const QString& serverList);
    void AddFileUploadTask(std::shared_ptr<UdpFileUploadTask> task);
    // Stops the task; its finish hook is not called.
    void CancelSendFile(const QString& guid);

    // Where uploads go now (empty before a server is set).
    [[nodiscard]] QUrl uploadUrl() const;

private:
    RVFileTransfer();
    void finishJob(const QString& guid);

    QNetworkAccessManager* m_network = nullptr; // created on the transfer thread
    mutable std::mutex m_mutex;                 // guards m_useHttps and m_server
    bool m_useHttps = false;
    QString m_host;
    int m_port = 0;
    std::map<QString, UploadJob*> m_jobs; // transfer thread only

    ObjectThread m_thread; // last: joined while the members above still exist
};

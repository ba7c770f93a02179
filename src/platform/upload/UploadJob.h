#pragma once

#include "BoundedReply.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;
class UdpFileUpload;
class UdpFileUploadTask;

// Sends one task's files one after another, reporting progress and the result through the
// task's hooks. Lives on the transfer thread.
class UploadJob : public QObject {
    Q_OBJECT
public:
    UploadJob(std::shared_ptr<UdpFileUploadTask> task, QUrl uploadUrl, QNetworkAccessManager* network,
              std::function<void()> onDone, QObject* parent = nullptr);

    void start();
    // Stops without calling the finish hook.
    void cancel();

private:
    void sendNext();
    void onAnswer(const BoundedReply::Answer& answer);
    // The task's result for an answer that is no usable success: only this library's own codes
    // leave it, whatever the body says.
    [[nodiscard]] static int failureResult(const BoundedReply::Answer& answer, int code);
    void onUploadProgress(qint64 sent, qint64 total);
    void finish(int result);

    std::shared_ptr<UdpFileUploadTask> m_task;
    std::vector<std::shared_ptr<UdpFileUpload>> m_files;
    QUrl m_uploadUrl;
    QNetworkAccessManager* m_network;
    std::function<void()> m_onDone;
    QPointer<BoundedReply> m_answer; // the file on its way and then its answer
    std::size_t m_index = 0;
    qint64 m_totalBytes = 0;
    qint64 m_doneBytes = 0; // of the files before the current one
    QElapsedTimer m_elapsed;
    bool m_finished = false;
};

/*
 * Stands in for the network and the chat screen, so that a test decides when a request or upload
 * ends and reads back what the sender reported. Requests and uploads are held here with their
 * completions until the test answers them, and the completion then runs inside the answering call.
 * Requests are answered oldest first and leave their queue, while an upload answer goes to the
 * newest upload, which stays listed.
 */
#pragma once

#include "WQSendMessageManagerDelegate.h"
#include "WQSendMessageTransport.h"

#include <QStringList>

#include <deque>
#include <vector>

// A link and upload that answer only when the test says so.
class ScriptedTransport : public WQSendMessageTransport {
public:
    struct Request {
        QVariantMap paramer;
        RequestCompletion completion;
    };
    struct Upload {
        QString path;
        QString taskId;
        UploadProgress progress;
        UploadCompletion completion;
    };

    // Keeps the parameters twice: sent is the lasting record, while the entry in pendingRequests
    // goes once it is answered.
    void sendMessage(const QVariantMap& paramer, RequestCompletion completion) override {
        sent.push_back(paramer);
        pendingRequests.push_back({paramer, std::move(completion)});
    }
    QString uploadFile(const QString& filepath, int, UploadProgress progress,
                       UploadCompletion completion) override {
        // An empty path completes inside this call, before the caller holds a task id, and leaves
        // no entry in uploads.
        if (filepath.isEmpty()) {
            completion(101, {}, {}); // the upload manager's input error, inside the call
            return {};
        }
        // The counter starts at 1 and is raised before use, so the first id is FILE_GUID_2.
        const QString taskId = QStringLiteral("FILE_GUID_%1").arg(++m_taskCounter);
        uploads.push_back({filepath, taskId, std::move(progress), std::move(completion)});
        return taskId;
    }
    // Only notes the id; the upload stays listed and its completion is not run.
    void cancelUpload(const QString& taskId) override { cancelledUploads << taskId; }

    // Answers the oldest request in flight.
    void answer(int status, qint64 code, const QVariant& data, const QString& msg = {}) {
        // Taken off the queue before the completion runs, since that may send again and add to the
        // same queue. A request must be pending.
        Request request = std::move(pendingRequests.front());
        pendingRequests.pop_front();
        request.completion(status, code, msg, data);
    }
    void succeed(qint64 msgid, qint64 time = 1'700'000'100, qint64 recordId = 500) {
        answer(0, 0, QVariantMap{{"msgid", msgid}, {"time", time}, {"recordid", recordId}});
    }
    void failRequest() { answer(3, -1, {}, QStringLiteral("请求超时，请稍后重试")); }
    // The server's envelope refuses the request, saying why.
    void refuseRequest(const QString& why) { answer(3, 1, {}, why); }
    // Answers the latest upload.
    void finishUpload(qint64 result, const QStringList& urls = {}, const QString& reason = {}) {
        // Copied because the completion may start another upload, and a growing vector would move
        // the entry being called.
        Upload upload = uploads.back();
        upload.completion(result, urls, reason);
    }
    void reportProgress(double percent) { uploads.back().progress(percent); }

    std::vector<QVariantMap> sent;
    std::deque<Request> pendingRequests;
    std::vector<Upload> uploads;
    QStringList cancelledUploads;

private:
    int m_taskCounter = 1;
};

// Writes every callback down as text.
class RecordingDelegate : public WQSendMessageManagerDelegate {
public:
    void sendMessageBeginSending(const QString& guid, int, bool isUploading) override {
        events
            << QStringLiteral("begin %1%2").arg(guid, isUploading ? QStringLiteral(" uploading") : QString());
    }
    void sendMessageFinishWithGuid(const QString& guid, qint64 msgid, qint64, int) override {
        events << QStringLiteral("finish %1 %2").arg(guid).arg(msgid);
    }
    void sendMessageFailWithGuid(const QString& guid, int) override {
        events << QStringLiteral("fail %1").arg(guid);
    }
    void sendMessageFailedWithReason(const QString& guid, const QString& reason) override {
        events << QStringLiteral("refused %1 %2").arg(guid, reason);
    }
    void sendMessageUploadingFileProgress(double progress, const QString& guid, int) override {
        progressEvents << QStringLiteral("%1 %2").arg(guid).arg(progress);
    }

    // Progress is kept apart, so the order of begin, finish and fail can be compared without it.
    QStringList events;
    QStringList progressEvents;
};

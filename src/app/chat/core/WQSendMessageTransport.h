#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>

// What the sender needs of the link and the file upload. Completions arrive on the main thread,
// never inside the call that started them.
class WQSendMessageTransport {
public:
    // (status, code, msg, data) as the link reports a request.
    using RequestCompletion =
        std::function<void(int status, qint64 code, const QString& msg, const QVariant& data)>;
    using UploadProgress = std::function<void(double percent)>;
    // reason: why it failed, in the file server's words; empty when it said nothing.
    using UploadCompletion =
        std::function<void(qint64 result, const QStringList& urls, const QString& reason)>;

    virtual ~WQSendMessageTransport() = default;

    // "customer.visitor.msg.send" with the given parameters.
    virtual void sendMessage(const QVariantMap& paramer, RequestCompletion completion) = 0;
    // Uploads one file; returns the task id (empty after an input error, reported through
    // the completion).
    virtual QString uploadFile(const QString& filepath, int uid, UploadProgress progress,
                               UploadCompletion completion) = 0;
    virtual void cancelUpload(const QString& taskId) = 0;
};

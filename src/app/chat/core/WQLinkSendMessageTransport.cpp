/*
 * Adapts the sender's transport interface to the shared request client and upload manager. It
 * keeps no state of its own: each call moves its callbacks into a lambda that reshapes the result,
 * and an upload is known afterwards only by the task id returned.
 */
#include "WQLinkSendMessageTransport.h"

#include "RVUdpFileTaskManager.h"
#include "RVUdpNetwork.h"

void WQLinkSendMessageTransport::sendMessage(const QVariantMap& paramer, RequestCompletion completion) {
    RVUdpNetwork::shared().reqWithInterface(kSendInterface, paramer,
                                            [completion = std::move(completion)](unsigned int status,
                                                                                 int code, const QString& msg,
                                                                                 const QVariant& data) {
                                                // An empty callback is allowed, and the reply is
                                                // then ignored; invoking an empty std::function
                                                // would throw.
                                                if (completion) {
                                                    completion(static_cast<int>(status), code, msg, data);
                                                }
                                            });
}

QString WQLinkSendMessageTransport::uploadFile(const QString& filepath, int uid, UploadProgress progress,
                                               UploadCompletion completion) {
    const std::optional<QString> taskId = RVUdpFileTaskManager::shared().uploadFileWithModuleType(
        0, filepath, uid,
        [progress = std::move(progress)](const QString&, int, int, int, int, double percent) {
            // Of the manager's progress values only the percentage is passed on.
            if (progress) {
                progress(percent);
            }
        },
        [completion = std::move(completion)](qint64 result, const QString&,
                                             const std::optional<QStringList>& urls, const QString& error) {
            if (completion) {
                // Missing urls become an empty list, so the caller has to judge success by the
                // result.
                completion(result, urls.value_or(QStringList()), error);
            }
        });
    // An empty id means the manager gave no task, which leaves nothing for cancelUpload to name.
    return taskId.value_or(QString());
}

void WQLinkSendMessageTransport::cancelUpload(const QString& taskId) {
    RVUdpFileTaskManager::shared().cancelUploadFileTaskWithGuid(taskId);
}

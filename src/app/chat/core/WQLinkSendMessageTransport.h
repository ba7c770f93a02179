#pragma once

#include "WQSendMessageTransport.h"

// The sender's link and upload access through the app's request client and upload manager.
class WQLinkSendMessageTransport : public WQSendMessageTransport {
public:
    inline static const QString kSendInterface = QStringLiteral("customer.visitor.msg.send");

    void sendMessage(const QVariantMap& paramer, RequestCompletion completion) override;
    QString uploadFile(const QString& filepath, int uid, UploadProgress progress,
                       UploadCompletion completion) override;
    void cancelUpload(const QString& taskId) override;
};

#pragma once

#include <QString>

// What the person is told of a download the HTTP layer stopped for what its answer did
// (isStoppedDownload), and whether asking again can bring the file: an answer larger than its
// bound is the same answer the next time.
class RVStoppedDownload {
public:
    inline static const QString kLargerThanStatedText = QStringLiteral("文件大小与消息不符，无法下载");
    inline static const QString kTooLargeText = QStringLiteral("文件过大，无法下载");
    inline static const QString kStalledText = QStringLiteral("下载长时间没有进展，已停止，请稍后重试");
    inline static const QString kRedirectRefusedText = QStringLiteral("下载地址重定向过多或无效，已停止下载");

    // The text for the error code of RVNetworkErrorDomainRequest; statedSize is what the file's
    // message states (0: nothing). Empty for a code that is no stop.
    [[nodiscard]] static QString textFor(int errorCode, qint64 statedSize);
    // Whether a download stopped with that code may succeed when asked again.
    [[nodiscard]] static bool mayRetry(int errorCode);
};

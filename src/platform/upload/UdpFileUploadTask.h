#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <vector>

class UdpFileUpload;

// A named group of files sent as one task. The transfer service calls the two hooks on its own
// thread: progress while the files go up, then the finish hook once with the result code.
class UdpFileUploadTask {
public:
    // Result codes of the finish hook.
    static constexpr int kResultSuccess = 100;
    static constexpr int kResultRetryLater = 102; // network or server trouble: try again later
    static constexpr int kResultUnreadableFile = 103;
    // The server refused the files (its full disk among them): sending them again is no use.
    static constexpr int kResultRejected = 104;
    static constexpr int kResultRestart = 105; // the server lost the task: start it again

    explicit UdpFileUploadTask(QString guid);
    virtual ~UdpFileUploadTask() = default;

    void AddUploadFile(std::shared_ptr<UdpFileUpload> file);
    [[nodiscard]] QString GetGuid() const { return m_guid; }
    // The files' URLs in the order they were added; complete after a success.
    [[nodiscard]] QStringList GetResultUrl() const;

    [[nodiscard]] std::vector<std::shared_ptr<UdpFileUpload>> files() const;
    void appendResultUrl(const QString& url);
    // Why the task failed, as the file server said it ("存储空间已满，无法上传"); empty when it said
    // nothing the person could read.
    [[nodiscard]] QString failureText() const;
    void setFailureText(const QString& text);

    // Hooks, on the transfer thread. Counts are bytes of the whole task; the index is the file
    // being sent.
    virtual void OnUploadFinish(int result) { Q_UNUSED(result); }
    virtual void OnUploadProgress(int totalCount, int completedCount, int rate, int fileIndex) {
        Q_UNUSED(totalCount);
        Q_UNUSED(completedCount);
        Q_UNUSED(rate);
        Q_UNUSED(fileIndex);
    }

private:
    const QString m_guid;
    mutable std::mutex m_mutex; // guards m_files, m_urls and m_failureText
    std::vector<std::shared_ptr<UdpFileUpload>> m_files;
    QStringList m_urls;
    QString m_failureText;
};

/*
 * Keeps a task's files, result URLs and failure text behind one mutex, since the transfer thread
 * writes results that other threads may read. Getters return copies, which later writes do not
 * change.
 */
#include "UdpFileUploadTask.h"

#include "UdpFileUpload.h"

UdpFileUploadTask::UdpFileUploadTask(QString guid) : m_guid(std::move(guid)) {}

void UdpFileUploadTask::AddUploadFile(std::shared_ptr<UdpFileUpload> file) {
    std::lock_guard lock(m_mutex);
    m_files.push_back(std::move(file));
}

QStringList UdpFileUploadTask::GetResultUrl() const {
    std::lock_guard lock(m_mutex);
    return m_urls;
}

// UploadJob takes this list once, at its start; a file added later is not sent.
std::vector<std::shared_ptr<UdpFileUpload>> UdpFileUploadTask::files() const {
    std::lock_guard lock(m_mutex);
    return m_files;
}

void UdpFileUploadTask::appendResultUrl(const QString& url) {
    std::lock_guard lock(m_mutex);
    m_urls << url;
}

QString UdpFileUploadTask::failureText() const {
    std::lock_guard lock(m_mutex);
    return m_failureText;
}

void UdpFileUploadTask::setFailureText(const QString& text) {
    std::lock_guard lock(m_mutex);
    m_failureText = text;
}

/*
 * Posts a task's files one at a time and turns the server's answers into a single result code.
 * start() takes the file list and calls sendNext(), and each good answer moves m_index on and
 * calls sendNext() again until the list is used up. The first failure ends the whole task, leaving
 * the URLs gathered so far in it. m_finished closes the job for good: after finish() or cancel(),
 * late progress and answers are dropped.
 */
#include "UploadJob.h"

#include "ConfigApi.h"

#include "UdpFileUpload.h"
#include "UdpFileUploadTask.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <limits>

namespace {

constexpr int kTransferTimeoutMs = 60000;
constexpr int kInsufficientStorage = 507;

// The progress hook takes int, so larger counts stop at its maximum: 3,000,000,000 bytes are
// reported as 2,147,483,647.
int clampToInt(qint64 value) {
    return int(std::min<qint64>(value, std::numeric_limits<int>::max()));
}

// A path is looked up on disk at every call, and a missing file counts as 0 bytes.
qint64 sizeOf(const UdpFileUpload& file) {
    return file.isInMemory() ? file.data().size() : QFileInfo(file.filePath()).size();
}

QHttpPart textPart(const QByteArray& name, const QByteArray& value) {
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader, "form-data; name=\"" + name + "\"");
    part.setBody(value);
    return part;
}

// A quote, backslash or line break would end or split the quoted header value, so each becomes an
// underscore: a"b.txt is sent as a_b.txt.
QByteArray quotedFileName(const QString& name) {
    QByteArray encoded = name.toUtf8();
    encoded.replace('\\', "_").replace('"', "_").replace('\r', "_").replace('\n', "_");
    return encoded;
}

} // namespace

UploadJob::UploadJob(std::shared_ptr<UdpFileUploadTask> task, QUrl uploadUrl, QNetworkAccessManager* network,
                     std::function<void()> onDone, QObject* parent)
    : QObject(parent), m_task(std::move(task)), m_uploadUrl(std::move(uploadUrl)), m_network(network),
      m_onDone(std::move(onDone)) {}

// A task without files succeeds at once if the URL is usable. The clock runs from here over all
// files, so the reported rate is the task's average.
void UploadJob::start() {
    m_files = m_task->files();
    for (const auto& file : m_files) {
        m_totalBytes += sizeOf(*file);
    }
    m_elapsed.start();
    if (!m_uploadUrl.isValid() || m_uploadUrl.isEmpty()) {
        finish(UdpFileUploadTask::kResultRetryLater);
        return;
    }
    sendNext();
}

void UploadJob::cancel() {
    // Set before the abort, so that an answer the abort brings about is ignored by onAnswer().
    m_finished = true;
    if (m_answer) {
        m_answer->abort();
        m_answer = nullptr;
    }
}

void UploadJob::sendNext() {
    if (m_index >= m_files.size()) {
        finish(UdpFileUploadTask::kResultSuccess);
        return;
    }
    const UdpFileUpload& file = *m_files[m_index];
    auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    multipart->append(textPart("uid", QByteArray::number(file.uid())));
    multipart->append(textPart("guid", m_task->GetGuid().toUtf8()));
    QHttpPart filePart;
    filePart.setHeader(QNetworkRequest::ContentTypeHeader, "application/octet-stream");
    filePart.setHeader(QNetworkRequest::ContentDispositionHeader,
                       "form-data; name=\"file\"; filename=\"" + quotedFileName(file.fileName()) + "\"");
    if (file.isInMemory()) {
        filePart.setBody(file.data());
    } else {
        // A child of the multipart, so deleting that on failure also frees the file, and on
        // success the file stays open as long as the body is needed.
        auto* device = new QFile(file.filePath(), multipart);
        if (!device->open(QIODevice::ReadOnly)) {
            delete multipart;
            m_task->setFailureText(QStringLiteral("文件无法读取"));
            finish(UdpFileUploadTask::kResultUnreadableFile);
            return;
        }
        filePart.setBodyDevice(device);
    }
    multipart->append(filePart);

    QNetworkRequest request(m_uploadUrl);
    request.setTransferTimeout(kTransferTimeoutMs);
    // The file server takes uploads from signed-in sessions only: the link's session cookie.
    const QString cookie = ConfigApi::values().cookie;
    if (!cookie.isEmpty()) {
        request.setRawHeader("Cookie", cookie.toUtf8());
    }
    QNetworkReply* reply = m_network->post(request, multipart);
    // The body is read while the reply is sending, so it must live as long as the reply and goes
    // with it.
    multipart->setParent(reply);
    connect(reply, &QNetworkReply::uploadProgress, this, &UploadJob::onUploadProgress);
    m_answer = BoundedReply::take(
        reply,
        [guard = QPointer<UploadJob>(this)](const BoundedReply::Answer& answer) {
            if (guard) {
                guard->onAnswer(answer);
            }
        },
        BoundedReply::ClockStart::AfterUpload);
}

// A total of 0 or less means the size is not known and could not be divided by. For a 1000-byte
// file in a 1200-byte request, 600 bytes sent count as 1000 * 600 / 1200 = 500 of the file.
void UploadJob::onUploadProgress(qint64 sent, qint64 total) {
    if (m_finished || total <= 0) {
        return;
    }
    // The multipart envelope adds a few bytes; count the file's share of what went out.
    const qint64 fileSize = sizeOf(*m_files[m_index]);
    const qint64 fileSent = std::min(fileSize, fileSize * sent / total);
    const qint64 completed = m_doneBytes + fileSent;
    // At least 1 ms, to keep the division below defined; 500,000 bytes in 250 ms give a rate of
    // 2,000,000 bytes a second.
    const qint64 elapsedMs = std::max<qint64>(1, m_elapsed.elapsed());
    m_task->OnUploadProgress(clampToInt(m_totalBytes), clampToInt(completed),
                             clampToInt(completed * 1000 / elapsedMs), int(m_index));
}

void UploadJob::onAnswer(const BoundedReply::Answer& answer) {
    m_answer = nullptr;
    if (m_finished) {
        return;
    }
    const QJsonObject& body = answer.object;
    const int code = body.value(QStringLiteral("code")).toInt(0);
    const QString url = body.value(QStringLiteral("urls")).toArray().at(0).toString();
    // All three are needed. A missing code reads as 0 and a missing or empty "urls" as an empty
    // string, so both fall through to the failure path.
    if (answer.ok() && code == UdpFileUploadTask::kResultSuccess && !url.isEmpty()) {
        m_task->appendResultUrl(url);
        // Counted before m_index moves on, while it still names the file just sent.
        m_doneBytes += sizeOf(*m_files[m_index]);
        ++m_index;
        sendNext();
        return;
    }
    // The server's own words, for the person: a full store or too many uploads.
    m_task->setFailureText(body.value(QStringLiteral("msg")).toString());
    finish(failureResult(answer, code));
}

// Known codes are looked at before the status class, so a 404 with code 102 stays 102. Without
// such a code a 404 gives 104, a 500 gives 102, a 200 with code 7 gives 104, and a 200 with code
// 100 but no URL gives 102.
int UploadJob::failureResult(const BoundedReply::Answer& answer, int code) {
    // A full disk stays full however often the file comes again, whatever code it is said with.
    if (answer.status == kInsufficientStorage) {
        return UdpFileUploadTask::kResultRejected;
    }
    if (code == UdpFileUploadTask::kResultRetryLater || code == UdpFileUploadTask::kResultRejected ||
        code == UdpFileUploadTask::kResultRestart) {
        return code;
    }
    const bool answered = answer.ok() && answer.status >= 200 && answer.status < 300;
    const bool refusedByStatus = answer.status >= 400 && answer.status < 500;
    // A verdict of a code this library does not know is the server's refusal; no verdict (no
    // answer, a cut or broken one, a 5xx, a success that names no file) is worth a later try.
    const bool unknownVerdict = answered && code != 0 && code != UdpFileUploadTask::kResultSuccess;
    return refusedByStatus || unknownVerdict ? UdpFileUploadTask::kResultRejected
                                             : UdpFileUploadTask::kResultRetryLater;
}

// The flag goes up before the hook, so the hook runs once at most. m_onDone comes last because it
// gives the job up for deletion.
void UploadJob::finish(int result) {
    if (m_finished) {
        return;
    }
    m_finished = true;
    m_task->OnUploadFinish(result);
    if (m_onDone) {
        m_onDone();
    }
}

#include "RVHttpSession.h"

#include "RVResumeData.h"

#include "AnswerClock.h"
#include "Clock.h"
#include "Log.h"
#include "MemoryRelease.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>

#include <algorithm>

namespace {

// What a failing body may keep in memory: it is only read for diagnostics.
constexpr qint64 kMaxErrorBody = 1024 * 1024;

bool isSuccessStatus(int status) {
    return status >= 200 && status <= 299;
}

// QNetworkReply reports HTTP error statuses as errors too; only network and proxy failures
// (or no answer at all) are transport failures here.
bool isTransportError(QNetworkReply::NetworkError error, int status) {
    if (error == QNetworkReply::NoError) {
        return false;
    }
    return status == 0 || int(error) < 200;
}

RVNetworkError timedOutError() {
    return RVNetworkError{RVNetworkErrorDomainTransport, int(QNetworkReply::TimeoutError),
                          AnswerBounds::kTimedOutText};
}

RVNetworkError transportError(const QNetworkReply& reply) {
    const auto code = reply.error();
    if (code == QNetworkReply::OperationCanceledError || code == QNetworkReply::TimeoutError) {
        return timedOutError();
    }
    return RVNetworkError{RVNetworkErrorDomainTransport, int(code), reply.errorString()};
}

// More bytes than the answer announced: none of them can be trusted.
RVNetworkError overlongError() {
    return RVNetworkError{RVNetworkErrorDomainTransport, int(QNetworkReply::ProtocolFailure),
                          QStringLiteral("数据长度不符")};
}

RVNetworkError tooLongError() {
    return RVNetworkError{RVNetworkErrorDomainTransport, int(QNetworkReply::ProtocolFailure),
                          RVHttpSession::kTooLongText};
}

// A download past its bound: what it brought is not the file that was expected.
RVNetworkError tooLargeError() {
    return RVNetworkError{RVNetworkErrorDomainRequest, RVNetworkErrorDownloadTooLarge,
                          RVHttpSession::kTooLongText};
}

RVNetworkError stalledError() {
    return RVNetworkError{RVNetworkErrorDomainRequest, RVNetworkErrorDownloadStalled,
                          RVHttpSession::kStalledText};
}

RVNetworkError redirectRefusedError() {
    return RVNetworkError{RVNetworkErrorDomainRequest, RVNetworkErrorDownloadRedirectRefused,
                          RVHttpSession::kRedirectRefusedText};
}

// The network stack follows redirects itself, a bounded number of times and only to http(s); one
// it will not follow ends the reply with one of these errors, on the redirect's own head.
bool isRefusedRedirect(const QNetworkReply& reply) {
    switch (reply.error()) {
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        return true;
    case QNetworkReply::ProtocolUnknownError: {
        const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        return status >= 300 && status <= 399;
    }
    default:
        return false;
    }
}

RVNetworkError outOfReachError() {
    return RVNetworkError{RVNetworkErrorDomainRequest, RVNetworkErrorAddressOutOfReach,
                          RVHttpSession::kOutOfReachText};
}

// The head of a redirect the network stack follows: no part of the answer, whose own head comes
// after it (the stack keeps a redirect's body out of the reply).
bool isRedirectHop(const QNetworkReply& reply) {
    switch (reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()) {
    case 301:
    case 302:
    case 303:
    case 305:
    case 307:
    case 308:
        return reply.hasRawHeader("Location");
    default:
        return false;
    }
}

RVNetworkError fileWriteError() {
    return RVNetworkError{RVNetworkErrorDomainRequest, RVNetworkErrorFileWriteFailed,
                          QStringLiteral("文件写入失败")};
}

RVHttpResponse responseOf(const QNetworkReply& reply) {
    RVHttpResponse response;
    response.statusCode = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    response.url = reply.url();
    for (const auto& pair : reply.rawHeaderPairs()) {
        response.headerFields.append(pair);
    }
    return response;
}

// The first byte position of a "bytes START-END/TOTAL" header, or -1.
qint64 contentRangeStart(const QByteArray& header) {
    const QByteArray value = header.trimmed();
    if (!value.startsWith("bytes ")) {
        return -1;
    }
    bool ok = false;
    const qint64 start = value.mid(6).split('-').value(0).trimmed().toLongLong(&ok);
    return ok ? start : -1;
}

QHttpMultiPart* buildMultipart(const std::vector<RVMultipartFormData::Part>& parts) {
    auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const auto& part : parts) {
        QHttpPart httpPart;
        QString disposition = QStringLiteral("form-data; name=\"%1\"").arg(part.name);
        if (!part.fileName.isEmpty()) {
            disposition += QStringLiteral("; filename=\"%1\"").arg(part.fileName);
        }
        httpPart.setRawHeader("Content-Disposition", disposition.toUtf8());
        if (!part.mimeType.isEmpty()) {
            httpPart.setRawHeader("Content-Type", part.mimeType.toUtf8());
        }
        if (!part.filePath.isEmpty()) {
            auto* file = new QFile(part.filePath, multipart);
            if (file->open(QIODevice::ReadOnly)) {
                httpPart.setBodyDevice(file);
            } else {
                httpPart.setBody({});
            }
        } else {
            httpPart.setBody(part.data);
        }
        multipart->append(httpPart);
    }
    return multipart;
}

} // namespace

struct RVHttpSession::Task {
    explicit Task(QObject* session) : answerClock(session) {}
    RVHttpTaskSpec spec;
    QNetworkReply* reply = nullptr;
    bool isDownload = false;
    bool cancelled = false;
    // Downloads.
    QString partialPath;
    std::unique_ptr<QFile> partial;
    qint64 offset = 0; // bytes kept from an earlier attempt
    QByteArray validator;
    bool resuming = false;
    bool headHandled = false;
    bool statusOk = true;
    bool writeFailed = false;
    bool staleResume = false; // the server's range does not continue the kept bytes
    bool restarted = false;   // a second response head arrived after body bytes
    QByteArray errorBody;
    // Every transfer.
    qint64 received = 0;  // body bytes read in this attempt
    qint64 expected = -1; // body bytes announced for this attempt
    QByteArray body;      // data tasks
    qint64 maxBodyBytes = 0;
    std::optional<RVNetworkError> refusal; // ended here, for this reason; nothing more is read
    AnswerClock answerClock;
    // Downloads: what had come at the last look at their progress.
    qint64 progressMark = 0;
    Clock::TaskId progressClock = 0; // 0 while not watched
};

RVHttpSession::RVHttpSession(Completion completion) : m_completion(std::move(completion)) {
    m_thread.start(this, QStringLiteral("com.rovik.networkagent.processing"), [this] { stopOnThread(); });
}

RVHttpSession::~RVHttpSession() = default;

void RVHttpSession::startTask(RVHttpTaskSpec spec) {
    auto shared = std::make_shared<RVHttpTaskSpec>(std::move(spec));
    QMetaObject::invokeMethod(
        this, [this, shared] { startOnThread(shared); }, Qt::QueuedConnection);
}

void RVHttpSession::cancelTask(quint64 taskId) {
    QMetaObject::invokeMethod(
        this, [this, taskId] { cancelOnThread(taskId); }, Qt::QueuedConnection);
}

QNetworkAccessManager& RVHttpSession::manager() {
    if (!m_manager) {
        m_manager = new QNetworkAccessManager(this);
        m_manager->setAutoDeleteReplies(false);
    }
    return *m_manager;
}

void RVHttpSession::startOnThread(const std::shared_ptr<RVHttpTaskSpec>& spec) {
    auto task = std::make_unique<Task>(this);
    task->spec = *spec;
    task->isDownload = !spec->downloadTarget.isEmpty();
    task->maxBodyBytes =
        spec->maxBodyBytes.value_or(task->isDownload ? kMaxUnsizedDownloadBytes : kMaxAnswerBytes);
    QNetworkRequest request = spec->request;

    if (task->isDownload) {
        // Ranges must count bytes of the file itself, not of a compressed transfer.
        request.setRawHeader("Accept-Encoding", "identity");
        task->partialPath = spec->resumeDataPath.isEmpty()
                                ? spec->downloadTarget + QStringLiteral(".part")
                                : RVResumeData::partialFilePath(spec->resumeDataPath);
        QFile resumeFile(spec->resumeDataPath);
        if (!spec->resumeDataPath.isEmpty() && resumeFile.open(QIODevice::ReadOnly)) {
            const auto resume = RVResumeData::fromBytes(resumeFile.readAll());
            const QFileInfo partialInfo(task->partialPath);
            if (resume && resume->received > 0 && resume->url == request.url().toString() &&
                partialInfo.isFile() && partialInfo.size() >= resume->received) {
                task->offset = resume->received;
                task->validator = resume->validator;
                task->resuming = true;
                request.setRawHeader("Range", "bytes=" + QByteArray::number(task->offset) + '-');
                if (!task->validator.isEmpty()) {
                    request.setRawHeader("If-Range", task->validator);
                }
            } else if (!resume) {
                logDebug(QStringLiteral("Resume download failed, reason = %1")
                             .arg(QStringLiteral("invalid resume data")));
            }
        }
    }

    if (spec->allowedAddress) {
        // Each hop is asked before it is followed (followRedirectWithin).
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::UserVerifiedRedirectPolicy);
    }
    if (!task->isDownload && !spec->multipart) {
        // From before the request goes: what goes with it is a few form fields at most.
        startAnswerClock(*task);
    }
    if (task->isDownload) {
        watchProgress(*task);
    }
    QNetworkReply* reply = nullptr;
    if (spec->multipart) {
        QHttpMultiPart* multipart = buildMultipart(*spec->multipart);
        reply = manager().sendCustomRequest(request, spec->method, multipart);
        multipart->setParent(reply);
    } else if (spec->body.isEmpty() &&
               (spec->method == "GET" || spec->method == "HEAD" || spec->method == "DELETE")) {
        reply = manager().sendCustomRequest(request, spec->method);
    } else {
        reply = manager().sendCustomRequest(request, spec->method, spec->body);
    }
    task->reply = reply;
    AnswerBounds::limitReadBuffer(reply);
    Task& ref = *task;
    const quint64 taskId = spec->taskId;
    m_tasks[taskId] = std::move(task);

    if (ref.spec.uploadProgress) {
        connect(reply, &QNetworkReply::uploadProgress, this, [&ref](qint64 sent, qint64 total) {
            // The reply reports (0, 0) once it has finished; the last real figures stand.
            if (sent > 0 || total > 0) {
                ref.spec.uploadProgress(RVProgress{sent, total});
            }
        });
    }
    // Progress comes from what has been read: the reply's own progress signal is held back
    // for a while after the start, so a transfer that stalls early would report nothing.
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, &ref] {
        if (ref.headHandled && ref.received > 0 && !isRedirectHop(*ref.reply)) {
            // The network stack sent the request again after a cut and a second body follows
            // the first: the bytes no longer line up, so none of them are kept.
            ref.restarted = true;
        }
        onMetaData(ref);
    });
    connect(reply, &QIODevice::readyRead, this, [this, &ref] { onReadyRead(ref); });
    if (ref.spec.allowedAddress) {
        connect(reply, &QNetworkReply::redirected, this,
                [this, &ref](const QUrl& target) { followRedirectWithin(ref, target); });
    }
    connect(reply, &QNetworkReply::finished, this, [this, taskId] { onFinished(taskId); });
    if (!ref.isDownload && ref.spec.multipart) {
        // A file upload takes its time; the answer's starts once the last byte has gone.
        connect(reply, &QNetworkReply::uploadProgress, this, [this, &ref](qint64 sent, qint64 total) {
            if (total > 0 && sent == total) {
                startAnswerClock(ref);
            }
        });
    }
}

void RVHttpSession::followRedirectWithin(Task& task, const QUrl& target) {
    if (task.refusal) {
        return;
    }
    if (!task.spec.allowedAddress(target)) {
        refuse(task, outOfReachError());
        return;
    }
    // The network stack has already held the hop to http(s) and to the bound on their number.
    emit task.reply->redirectAllowed();
}

void RVHttpSession::startAnswerClock(Task& task) {
    task.answerClock.start(kMaxAnswerSeconds, [this, &task] { refuse(task, timedOutError()); });
}

void RVHttpSession::stopClocks(Task& task) {
    task.answerClock.stop();
    if (task.progressClock != 0) {
        Clock::cancel(task.progressClock);
        task.progressClock = 0;
    }
}

void RVHttpSession::watchProgress(Task& task) {
    task.progressMark = task.received;
    const quint64 taskId = task.spec.taskId;
    task.progressClock = Clock::schedule(
        kStallSeconds,
        [this, taskId] { QMetaObject::invokeMethod(this, [this, taskId] { lookAtProgress(taskId); }); },
        this);
}

void RVHttpSession::lookAtProgress(quint64 taskId) {
    const auto it = m_tasks.find(taskId);
    if (it == m_tasks.end() || it->second->progressClock == 0) {
        return;
    }
    Task& task = *it->second;
    task.progressClock = 0;
    if (task.refusal) {
        return;
    }
    // What is waiting in the reply has come too.
    onReadyRead(task);
    if (task.refusal) {
        return;
    }
    if (task.received - task.progressMark < kStallBytes) {
        refuse(task, stalledError());
        return;
    }
    watchProgress(task);
}

void RVHttpSession::refuse(Task& task, const RVNetworkError& error) {
    if (task.refusal) {
        return;
    }
    task.refusal = error;
    task.body = QByteArray();
    task.errorBody = QByteArray();
    // The reply finishes inside abort(); the task itself outlives this turn (see onFinished).
    task.reply->abort();
}

void RVHttpSession::onMetaData(Task& task) {
    if (task.headHandled) {
        return;
    }
    const int status = task.reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 0 || isRedirectHop(*task.reply)) {
        return;
    }
    task.headHandled = true;
    task.expected = AnswerBounds::statedLength(*task.reply).value_or(-1);
    if (!task.isDownload) {
        startAnswerClock(task);
        if (task.spec.method != "HEAD" && task.expected > task.maxBodyBytes) {
            refuse(task, tooLongError());
        }
        return;
    }
    task.statusOk = isSuccessStatus(status);
    if (!task.statusOk) {
        return;
    }
    const bool continues = task.resuming && status == 206 &&
                           contentRangeStart(task.reply->rawHeader("Content-Range")) == task.offset;
    if (status == 206 && !continues) {
        // A piece of the file from somewhere else than where the kept bytes end is no use.
        task.statusOk = false;
        task.staleResume = true;
        return;
    }
    if (!continues) {
        task.offset = 0;
    }
    if (bodyLengthCounts(task, status) && task.expected > task.maxBodyBytes - task.offset) {
        // Not a byte of a file larger than its bound reaches the disk.
        refuse(task, tooLargeError());
        return;
    }
    QByteArray validator = task.reply->rawHeader("ETag");
    if (validator.isEmpty()) {
        validator = task.reply->rawHeader("Last-Modified");
    }
    if (!validator.isEmpty() || !continues) {
        task.validator = validator;
    }
    task.partial = std::make_unique<QFile>(task.partialPath);
    // Unbuffered: every piece written goes straight to the file, without a copy on the way.
    const QIODevice::OpenMode mode =
        QIODevice::Unbuffered |
        (continues ? QIODevice::ReadWrite : (QIODevice::WriteOnly | QIODevice::Truncate));
    if (!task.partial->open(mode) ||
        (continues && !(task.partial->resize(task.offset) && task.partial->seek(task.offset)))) {
        task.writeFailed = true;
        task.partial.reset();
    }
}

void RVHttpSession::onReadyRead(Task& task) {
    onMetaData(task);
    // A reply that timed out or was aborted is closed and has nothing more to give; a refused
    // one is not read any further.
    if (!task.reply->isOpen() || task.refusal) {
        return;
    }
    const qint64 before = task.received;
    if (task.isDownload && task.statusOk) {
        writeAvailableToFile(task);
    } else if (!task.isDownload) {
        const qint64 count = AnswerBounds::readInto(*task.reply, task.body, task.maxBodyBytes);
        if (count < 0) {
            refuse(task, tooLongError());
            return;
        }
        task.received += count;
    } else {
        const QByteArray data = task.reply->readAll();
        task.received += data.size();
        if (task.errorBody.size() < kMaxErrorBody) {
            task.errorBody += data.left(kMaxErrorBody - task.errorBody.size());
        }
    }
    if (task.refusal) {
        return;
    }
    if (task.spec.downloadProgress && task.received > before) {
        const qint64 base = task.isDownload && task.statusOk ? task.offset : 0;
        task.spec.downloadProgress(
            RVProgress{base + task.received, task.expected < 0 ? -1 : base + task.expected});
    }
}

void RVHttpSession::writeAvailableToFile(Task& task) {
    // Through one reused buffer: the file's bytes never pass through a new allocation, where
    // reading all that is waiting would make (and copy into) one as large as the backlog.
    if (m_readBuffer.isEmpty()) {
        m_readBuffer.resize(AnswerBounds::kReadChunk);
    }
    const bool keep = !task.writeFailed && task.partial;
    const int status = task.reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool sized = bodyLengthCounts(task, status);
    const qint64 bound = task.maxBodyBytes - task.offset;
    const qint64 limit = sized ? std::min(task.expected, bound) : bound;
    for (;;) {
        const qint64 count = task.reply->read(m_readBuffer.data(), m_readBuffer.size());
        if (count <= 0) {
            return;
        }
        if (task.received + count > limit) {
            // Not a byte past what the answer stated, or past the download's bound, reaches the disk.
            refuse(task, sized && limit == task.expected ? overlongError() : tooLargeError());
            return;
        }
        task.received += count;
        if (keep && !task.writeFailed && task.partial->write(m_readBuffer.constData(), count) != count) {
            task.writeFailed = true;
            refuse(task, fileWriteError());
            return;
        }
    }
}

void RVHttpSession::saveResumeData(Task& task) {
    if (!task.partial || task.spec.resumeDataPath.isEmpty()) {
        return;
    }
    task.partial->flush();
    const qint64 received = task.partial->size();
    task.partial->close();
    if (received <= 0 || task.reply->rawHeader("Accept-Ranges").trimmed() == "none") {
        return;
    }
    RVResumeData resume{task.reply->request().url().toString(), received, task.validator};
    QSaveFile out(task.spec.resumeDataPath);
    if (out.open(QIODevice::WriteOnly)) {
        out.write(resume.toBytes());
        out.commit();
    }
}

void RVHttpSession::cancelOnThread(quint64 taskId) {
    auto it = m_tasks.find(taskId);
    if (it == m_tasks.end()) {
        return;
    }
    Task& task = *it->second;
    task.cancelled = true;
    if (task.isDownload && task.headHandled && task.statusOk && !task.writeFailed && !task.refusal) {
        onReadyRead(task);
        saveResumeData(task);
    }
    // abort() finishes the reply, and onFinished drops the cancelled task.
    task.reply->abort();
}

void RVHttpSession::stopOnThread() {
    std::vector<quint64> running;
    for (const auto& [taskId, task] : m_tasks) {
        running.push_back(taskId);
    }
    for (const quint64 taskId : running) {
        cancelOnThread(taskId);
    }
    for (const auto& [taskId, task] : m_tasks) {
        stopClocks(*task);
    }
    m_tasks.clear();
    m_ended.clear();
    // Here, not on whichever thread ends the process: the manager joins its own connection
    // thread, and its replies and sockets belong to this one.
    delete m_manager;
    m_manager = nullptr;
}

void RVHttpSession::onFinished(quint64 taskId) {
    auto it = m_tasks.find(taskId);
    if (it == m_tasks.end()) {
        return;
    }
    std::unique_ptr<Task> owned = std::move(it->second);
    m_tasks.erase(it);
    Task* task = owned.get();
    stopClocks(*task);
    endLater(std::move(owned));
    QNetworkReply* reply = task->reply;
    if (!task->cancelled) {
        onReadyRead(*task);
    }
    reply->disconnect(this);
    reply->deleteLater();
    if (task->cancelled) {
        return;
    }

    if (task->isDownload && !task->refusal && isRefusedRedirect(*reply)) {
        // The file cannot be reached from its address: a download stopped like any the layer stops.
        task->refusal = redirectRefusedError();
    }
    RVHttpTaskResult result;
    result.response = responseOf(*reply);
    const int status = result.response.statusCode;
    const bool refused = task->refusal.has_value();
    if (refused && !task->writeFailed) {
        result.error = task->refusal;
        if (task->isDownload) {
            // What came is no part of the file: a later download starts afresh.
            task->writeFailed = true;
            task->partial.reset();
            QFile::remove(task->partialPath);
            if (!task->spec.resumeDataPath.isEmpty()) {
                QFile::remove(task->spec.resumeDataPath);
            }
        }
    } else if (task->restarted || isOverlong(*task, status)) {
        // More than one response's bytes, or more than announced: none of them can be trusted.
        result.error = overlongError();
        task->writeFailed = true;
        task->partial.reset();
        QFile::remove(task->partialPath);
    } else if (task->writeFailed) {
        result.error = fileWriteError();
        QFile::remove(task->partialPath);
    } else if (isTransportError(reply->error(), status)) {
        result.error = transportError(*reply);
    } else if (isTruncated(*task, status)) {
        // The connection closed before the announced length arrived.
        result.error = RVNetworkError{RVNetworkErrorDomainTransport,
                                      int(QNetworkReply::RemoteHostClosedError), QStringLiteral("连接中断")};
    }

    if (!task->isDownload) {
        if (!refused) {
            result.body = task->body;
        }
    } else if (result.error) {
        if (task->headHandled && task->statusOk && !task->writeFailed) {
            saveResumeData(*task);
        }
    } else if (task->statusOk) {
        landDownload(*task, result);
    } else {
        result.error = RVNetworkError{RVNetworkErrorDomainHttpStatus, status,
                                      QStringLiteral("HTTP status %1").arg(status)};
        result.body = task->errorBody;
        // The server no longer serves the file the kept bytes began (or they no longer match
        // it): a later download starts afresh.
        QFile::remove(task->spec.resumeDataPath);
        QFile::remove(task->partialPath);
    }
    m_completion(taskId, std::move(result));
}

void RVHttpSession::endLater(std::unique_ptr<Task> task) {
    // Whoever finished the reply (an abort in the middle of reading it) may still hold the task.
    if (m_ended.empty()) {
        QMetaObject::invokeMethod(
            this, [this] { dropEndedTasks(); }, Qt::QueuedConnection);
    }
    m_ended.push_back(std::move(task));
}

void RVHttpSession::dropEndedTasks() {
    const bool refused = std::any_of(m_ended.begin(), m_ended.end(),
                                     [](const auto& task) { return task->refusal.has_value(); });
    m_ended.clear();
    if (refused) {
        // A refused answer may have taken megabytes on its way: they are handed back, not kept.
        memory_release::returnFreedMemory();
    }
}

bool RVHttpSession::bodyLengthCounts(const Task& task, int status) const {
    // A compressed body is counted after decompression, so its announced length says nothing.
    const QByteArray encoding = task.reply->rawHeader("Content-Encoding").trimmed().toLower();
    return task.expected >= 0 && task.spec.method != "HEAD" && status != 204 && status != 304 &&
           (encoding.isEmpty() || encoding == "identity");
}

bool RVHttpSession::isTruncated(const Task& task, int status) const {
    return bodyLengthCounts(task, status) && task.received < task.expected;
}

bool RVHttpSession::isOverlong(const Task& task, int status) const {
    return bodyLengthCounts(task, status) && task.received > task.expected;
}

void RVHttpSession::landDownload(Task& task, RVHttpTaskResult& result) {
    if (!task.partial) {
        result.error = fileWriteError();
        return;
    }
    task.partial->close();
    const QString& target = task.spec.downloadTarget;
    QFile::remove(target);
    if (QFile::rename(task.partialPath, target) ||
        (QFile::copy(task.partialPath, target) && QFile::remove(task.partialPath))) {
        result.downloadedFile = target;
        if (!task.spec.resumeDataPath.isEmpty()) {
            QFile::remove(task.spec.resumeDataPath);
        }
        return;
    }
    result.error = fileWriteError();
}

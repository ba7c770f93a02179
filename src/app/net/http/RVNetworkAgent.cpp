/*
 * Carries a request from checked address and merged arguments to a session transfer, then from the
 * raw result to its callbacks. addRequest clears old results, builds a task through
 * sessionTaskForRequest or from a custom request, records it under m_lock and hands it to the
 * session. The session answers through handleRequestResult, which fills in and parses the response
 * but leaves the record in place. Either cancelRequest or the delivery step removes that record,
 * and whichever comes first decides whether the outcome is still reported. A request refused
 * earlier has identifier 0 and no record.
 */
#include "RVNetworkAgent.h"

#include "RVFormEncoding.h"
#include "RVHttpSession.h"
#include "RVMultipartFormData.h"
#include "RVNetworkConfig.h"
#include "RVNetworkUtils.h"
#include "RVRequestDelegate.h"

#include "Dispatch.h"
#include "Log.h"
#include "Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <QUrlQuery>
#include <QXmlStreamReader>

namespace {

// Addresses come from servers and messages: the layer speaks http(s) only, never reading a local
// file or another scheme's resource on an address's say-so.
bool isWebAddress(const QUrl& url) {
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

// Why the layer will not ask that address, if it will not.
std::optional<RVNetworkError> refusalOfAddress(const QUrl& url, const RVBaseRequest::AddressRule& allowed) {
    // The scheme is judged before the caller's rule, so the rule sees only http(s) addresses. An
    // empty rule lets every web address through.
    if (!isWebAddress(url)) {
        return RVNetworkError{RVNetworkErrorDomainRequest, RVNetworkErrorInvalidAddress,
                              QStringLiteral("请求地址无效")};
    }
    if (allowed && !allowed(url)) {
        return RVNetworkError{RVNetworkErrorDomainRequest, RVNetworkErrorAddressOutOfReach,
                              QStringLiteral("请求地址不在可访问的范围内")};
    }
    return std::nullopt;
}

QByteArray httpMethodName(RVRequestMethod type) {
    switch (type) {
    case RVRequestMethod::Get:
        return "GET";
    case RVRequestMethod::Post:
        return "POST";
    case RVRequestMethod::Head:
        return "HEAD";
    case RVRequestMethod::Put:
        return "PUT";
    case RVRequestMethod::Delete:
        return "DELETE";
    case RVRequestMethod::Patch:
        return "PATCH";
    }
    // Reached only for a value outside the cases above; it keeps the function returning a valid
    // method name.
    return "GET";
}

// Methods whose arguments travel in the query rather than the body.
bool argumentsInQuery(const QByteArray& method) {
    // The comparison is case-sensitive and relies on the upper-case names from httpMethodName.
    // POST, PUT and PATCH fall through to the body.
    return method == "GET" || method == "HEAD" || method == "DELETE";
}

// Translates the value addRequest derives from requestPriority: none gives normal, 1.0 gives high,
// and anything lower, such as the 0.0 set for -4, gives low.
QNetworkRequest::Priority networkPriority(std::optional<double> priority) {
    if (!priority) {
        return QNetworkRequest::NormalPriority;
    }
    return *priority >= 1.0 ? QNetworkRequest::HighPriority : QNetworkRequest::LowPriority;
}

void setTimeout(QNetworkRequest& request, double seconds) {
    // Seconds become whole milliseconds, so 2.5 gives 2500. Zero or a negative value leaves Qt's
    // default, which is no transfer timeout.
    if (seconds > 0) {
        request.setTransferTimeout(int(seconds * 1000.0));
    }
}

std::optional<RVNetworkError> parseJson(const QByteArray& data, QJsonValue& out) {
    // A blank body counts as a successful JSON null, because QJsonDocument would report it as a
    // parse error.
    if (data.trimmed().isEmpty()) {
        out = QJsonValue(QJsonValue::Null);
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError) {
        return RVNetworkError{RVNetworkErrorDomainSerialization, int(error.error), error.errorString()};
    }
    // QJsonDocument holds an array or an object at the top level, so after a clean parse whatever
    // is not an array is an object.
    out = document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    return std::nullopt;
}

// Only tests that the XML is well formed: the tokens are read to the end and dropped, and the
// caller keeps the raw bytes as the response object.
std::optional<RVNetworkError> checkXml(const QByteArray& data) {
    QXmlStreamReader reader(data);
    while (!reader.atEnd()) {
        reader.readNext();
    }
    if (reader.hasError()) {
        return RVNetworkError{RVNetworkErrorDomainSerialization, int(reader.error()), reader.errorString()};
    }
    return std::nullopt;
}

} // namespace

RVNetworkAgent& RVNetworkAgent::sharedAgent() {
    // Never destroyed: its thread may still be finishing transfers when the process exits.
    static RVNetworkAgent* agent = new RVNetworkAgent();
    return *agent;
}

// The callback holds a bare this, which stays valid because the agent is never destroyed.
// m_session is declared before the lock and the table, so it is built first and must not report a
// result during construction.
RVNetworkAgent::RVNetworkAgent()
    : m_session(std::make_unique<RVHttpSession>([this](quint64 taskId, RVHttpTaskResult result) {
          handleRequestResult(taskId, std::move(result));
      })) {}

QString RVNetworkAgent::buildRequestUrl(const RVBaseRequest& request) const {
    const QString& detail = request.methodName();
    const QUrl detailUrl(detail);
    // Both a scheme and a host are needed to count as a full address; such an address ignores the
    // base URL altogether.
    if (!detailUrl.scheme().isEmpty() && !detailUrl.host().isEmpty()) {
        return detail;
    }
    QString base =
        request.baseUrl().isEmpty() ? RVNetworkConfig::sharedConfig().baseUrl() : request.baseUrl();
    if (!base.isEmpty() && !base.endsWith(QLatin1Char('/'))) {
        base += QLatin1Char('/');
    }
    if (base.isEmpty()) {
        return detail;
    }
    return QUrl(base).resolved(QUrl(detail)).toString();
}

// Merges the shared arguments into the request's own, then signs if needed. No value means no
// arguments at all, which for a body method differs from an empty map: the latter still produces a
// body and a content type.
std::optional<QVariantMap> RVNetworkAgent::buildRequestArgument(const RVBaseRequest& request) const {
    std::optional<QVariantMap> arguments = request.requestArgument();
    const auto filter = RVNetworkConfig::sharedConfig().urlArgumentsFilter();
    if (filter && request.isUrlArgumentsFilterEnabel()) {
        if (arguments) {
            for (auto it = filter->cbegin(); it != filter->cend(); ++it) {
                // insert replaces an existing key, so the shared filter wins over the request's
                // own value: {a:1} with filter {a:2} sends a=2.
                arguments->insert(it.key(), it.value());
            }
        } else {
            arguments = *filter;
        }
    }
    // Signing comes after the merge so that the delegate sees the filter's arguments as well. Only
    // GET requests are signed here, and the request's own switch decides, not the one in the
    // shared config.
    if (arguments && request.requestType() == RVRequestMethod::Get && request.isSignatureVerification()) {
        arguments = RVNetworkConfig::sharedConfig().signatureVerificationWithOriginalArgument(*arguments);
    }
    return arguments;
}

QString RVNetworkAgent::incompleteDownloadTempCacheFolder() {
    // Worked out on every call: the home (and so tmp/) may change between users and tests.
    const QString folder = Paths::tmp() + QStringLiteral("/Incomplete");
    if (!QDir().mkpath(folder)) {
        logWarning(QStringLiteral("Failed to create cache directory at %1").arg(folder));
        return {};
    }
    return folder;
}

QString RVNetworkAgent::incompleteDownloadTempPathForDownloadPath(const QString& downloadPath) {
    const QString folder = incompleteDownloadTempCacheFolder();
    if (folder.isEmpty()) {
        return {};
    }
    // The name depends only on the download path, so a later attempt at the same path looks for
    // its resume data in the same file.
    return folder + QLatin1Char('/') + RVNetworkUtils::md5StringFromString(downloadPath);
}

// Fills spec for an ordinary request and returns an error when it cannot be sent. On an error spec
// may be partly filled and must be dropped, as addRequest does; the task identifier, the address
// rule and the priority are also left to addRequest.
std::optional<RVNetworkError> RVNetworkAgent::sessionTaskForRequest(const RVBaseRequest& request,
                                                                    RVHttpTaskSpec& spec) {
    const QString url = buildRequestUrl(request);
    if (url.isEmpty()) {
        return RVNetworkError{RVNetworkErrorDomainRequest, RVNetworkErrorInvalidAddress,
                              QStringLiteral("请求地址为空")};
    }
    const QUrl parsed(url);
    if (auto refused = refusalOfAddress(parsed, request.allowedAddress())) {
        return refused;
    }
    const std::optional<QVariantMap> arguments = buildRequestArgument(request);
    // Logged before the arguments are appended, so the query values added below do not appear in
    // this line.
    logDebug(QStringLiteral("请求url=%1").arg(url));

    spec.method = httpMethodName(request.requestType());
    QUrl target = parsed;
    QNetworkRequest networkRequest;
    const bool json = request.requestSerializerType() == RVRequestSerializerType::Json;
    if (arguments && !arguments->isEmpty() && argumentsInQuery(spec.method)) {
        // A query already in the address is kept and the arguments follow it: "?a=1" with b=2
        // becomes "a=1&b=2". Both parts are joined in encoded form, hence StrictMode rather than
        // Qt's tolerant correction.
        QString query = target.query(QUrl::FullyEncoded);
        const QByteArray encoded = RVFormEncoding::queryString(*arguments);
        target.setQuery(query.isEmpty() ? QString::fromLatin1(encoded)
                                        : query + QLatin1Char('&') + QString::fromLatin1(encoded),
                        QUrl::StrictMode);
    }
    networkRequest.setUrl(target);
    setTimeout(networkRequest, request.requestTimeoutInterval());
    const auto headers = RVNetworkConfig::sharedConfig().requestHeaderFieldValueDictionary();
    for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
        networkRequest.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
    }

    // A body block takes precedence over JSON or form encoding, but only for POST. The arguments
    // go in first as plain fields, then the block adds its own parts, so the fields precede them
    // in the form.
    if (request.requestType() == RVRequestMethod::Post && request.constructingBodyBlock()) {
        RVMultipartFormData form;
        if (arguments) {
            for (auto it = arguments->cbegin(); it != arguments->cend(); ++it) {
                form.appendPartWithFormData(it.value().toString().toUtf8(), it.key());
            }
        }
        request.constructingBodyBlock()(form);
        spec.multipart = form.parts();
    } else if (!argumentsInQuery(spec.method) && arguments) {
        if (json) {
            networkRequest.setHeader(QNetworkRequest::ContentTypeHeader,
                                     QByteArrayLiteral("application/json"));
            // An empty but present argument map is sent as "{}"; with no arguments this branch is
            // not reached and the body stays empty.
            spec.body = QJsonDocument(QJsonObject::fromVariantMap(*arguments)).toJson(QJsonDocument::Compact);
        } else {
            networkRequest.setHeader(QNetworkRequest::ContentTypeHeader,
                                     QByteArrayLiteral("application/x-www-form-urlencoded"));
            spec.body = RVFormEncoding::queryString(*arguments);
        }
    }

    // Only a GET with a download path is written to a file; with any other method the path is
    // ignored.
    if (request.requestType() == RVRequestMethod::Get && !request.resumableDownloadPath().isEmpty()) {
        const QString& downloadPath = request.resumableDownloadPath();
        QString targetPath = downloadPath;
        // Only a folder that already exists counts as one; any other path is taken as the file's
        // own name. With folder "/d" and an address ending in "/a.zip?x=1" the target is
        // "/d/a.zip", since path() leaves out the query.
        if (QFileInfo(downloadPath).isDir()) {
            // Only the URL's last component names the file, reduced so it stays in the folder.
            const QString name = Paths::safeFileName(QUrl::fromPercentEncoding(parsed.path().toUtf8()));
            if (name.isEmpty()) {
                return RVNetworkError{RVNetworkErrorDomainRequest, -1001,
                                      QStringLiteral("下载地址没有文件名")};
            }
            targetPath = QDir(downloadPath).filePath(name);
        }
        spec.downloadTarget = targetPath;
        // This is empty when the temporary folder cannot be made; the download is still started.
        spec.resumeDataPath = incompleteDownloadTempPathForDownloadPath(downloadPath);
        spec.maxBodyBytes = request.maxDownloadBytes();
    }
    spec.request = networkRequest;
    spec.uploadProgress = request.uploadProgressBlock();
    spec.downloadProgress = request.downloadProgressBlock();
    return std::nullopt;
}

void RVNetworkAgent::addRequest(const RVBaseRequest::Ptr& request) {
    // Results of an earlier run are wiped so that a restarted request cannot show them. The
    // identifier must be 0 before the checks below, because the failure path reads 0 as "never
    // recorded".
    request->m_taskIdentifier = 0;
    request->m_response = {};
    request->m_responseData.reset();
    request->m_responseJSONObject = QJsonValue();
    request->m_responseObject.clear();
    request->m_responseString.clear();
    request->m_convertedResponse.clear();
    request->m_error.reset();
    RVHttpTaskSpec spec;
    std::optional<RVNetworkError> error;
    // A custom request is sent as given: no base URL, shared arguments, signing or configured
    // headers are applied. Its address still has to pass the same checks as any other.
    if (const auto& custom = request->customRequest()) {
        QNetworkRequest networkRequest(custom->url);
        setTimeout(networkRequest, custom->timeoutInterval);
        for (const auto& [name, value] : custom->headerFields) {
            networkRequest.setRawHeader(name, value);
        }
        spec.request = networkRequest;
        spec.method = custom->httpMethod;
        spec.body = custom->httpBody;
        error = refusalOfAddress(custom->url, request->allowedAddress());
    } else {
        error = sessionTaskForRequest(*request, spec);
    }
    if (error) {
        requestDidFailWithRequest(request, *error);
        return;
    }
    // The starting address has been checked by now; the rule goes along with the task so that the
    // session can apply it to redirects.
    spec.allowedAddress = request->allowedAddress();
    switch (request->requestPriority()) {
    case 4:
        request->m_taskPriority = 1.0;
        break;
    case -4:
        request->m_taskPriority = 0.0;
        break;
    default:
        request->m_taskPriority.reset();
        break;
    }
    // Set after both branches, since each of them replaces spec.request and would lose an earlier
    // priority.
    spec.request.setPriority(networkPriority(request->m_taskPriority));
    logDebug(QStringLiteral("Add request: %1").arg(request->methodName()));

    // Recording and posting under one lock keeps a stop from any thread ordered after its start.
    std::lock_guard lock(m_lock);
    spec.taskId = m_nextTaskId++;
    request->m_taskIdentifier = spec.taskId;
    m_requestsRecord[spec.taskId] = request;
    // startTask runs with m_lock held, so it must not report a result before returning: lookUp
    // takes the same non-recursive mutex and would deadlock.
    m_session->startTask(std::move(spec));
}

void RVNetworkAgent::cancelRequest(const RVBaseRequest::Ptr& request) {
    {
        std::lock_guard lock(m_lock);
        const quint64 taskId = request->m_taskIdentifier;
        auto it = m_requestsRecord.find(taskId);
        // Identifier 0 means there is no transfer to stop. Comparing the stored request as well
        // ensures that only this request's own entry is erased.
        if (taskId != 0 && it != m_requestsRecord.end() && it->second == request) {
            m_requestsRecord.erase(it);
            m_session->cancelTask(taskId);
        }
    }
    // Done outside the lock, because destroying the callbacks may destroy captured objects whose
    // destructors call back into the agent.
    request->clearCompletionBlock();
}

void RVNetworkAgent::cancelAllRequests() {
    std::vector<RVBaseRequest::Ptr> running;
    {
        std::lock_guard lock(m_lock);
        for (const auto& [taskId, request] : m_requestsRecord) {
            running.push_back(request);
        }
    }
    // The requests are stopped from a copy with the lock released: cancelRequest locks the same
    // mutex and erases from the table being walked. A request added after the copy was made is not
    // stopped.
    for (const auto& request : running) {
        request->stop();
    }
}

// Includes requests whose transfer has ended but whose outcome has not been delivered yet.
int RVNetworkAgent::recordedRequestCount() const {
    std::lock_guard lock(m_lock);
    return int(m_requestsRecord.size());
}

RVBaseRequest::Ptr RVNetworkAgent::lookUp(quint64 taskId) const {
    std::lock_guard lock(m_lock);
    auto it = m_requestsRecord.find(taskId);
    return it == m_requestsRecord.end() ? nullptr : it->second;
}

// Finding and erasing happen under one lock, so for each identifier only one caller gets the
// request; a later one gets null.
RVBaseRequest::Ptr RVNetworkAgent::takeFromRecord(quint64 taskId) {
    std::lock_guard lock(m_lock);
    auto it = m_requestsRecord.find(taskId);
    if (it == m_requestsRecord.end()) {
        return nullptr;
    }
    RVBaseRequest::Ptr request = it->second;
    m_requestsRecord.erase(it);
    logVerbose(QStringLiteral("Request queue size = %1").arg(m_requestsRecord.size()));
    return request;
}

void RVNetworkAgent::handleRequestResult(quint64 taskId, RVHttpTaskResult result) {
    // Only looked up, not removed: the request has to stay cancellable until its outcome is
    // delivered. A missing entry means it was stopped, and the result is dropped.
    const RVBaseRequest::Ptr request = lookUp(taskId);
    if (!request) {
        return;
    }
    logDebug(QStringLiteral("Finished Request: %1").arg(request->methodName()));
    request->m_response = result.response;
    std::optional<RVNetworkError> error = result.error;
    if (!result.downloadedFile.isEmpty()) {
        request->m_responseObject = QUrl::fromLocalFile(result.downloadedFile);
    } else if (result.body) {
        // The body is kept even when the transfer failed, so a failure handler can still read the
        // server's reply. Parsing is skipped then, which keeps the transfer's error from being
        // replaced.
        const QByteArray& data = *result.body;
        request->m_responseObject = data;
        request->m_responseData = data;
        auto decoder = QStringDecoder(RVNetworkUtils::stringEncodingWithRequest(*request));
        request->m_responseString = decoder.decode(data);
        if (!error && request->responseSerializerType() == RVResponseSerializerType::Json) {
            QJsonValue json;
            error = parseJson(data, json);
            request->m_responseJSONObject = json;
            // On a parse failure this is a JSON null, while the bytes and the text set above
            // remain available.
            request->m_responseObject = QVariant::fromValue(json);
        } else if (!error && request->responseSerializerType() == RVResponseSerializerType::XmlParser) {
            error = checkXml(data);
        }
    }
    if (error) {
        requestDidFailWithRequest(request, *error);
        return;
    }
    if (const auto& convert = request->responseConversionBlock()) {
        // Runs before delivery is queued, on the thread that handles the result, and only when
        // neither the transfer nor the parsing failed.
        request->m_convertedResponse = convert(*request);
    }
    requestDidSucceedWithRequest(request);
}

void RVNetworkAgent::requestDidSucceedWithRequest(const RVBaseRequest::Ptr& request) {
    // Copied now because a restart gives the request another identifier, while this delivery must
    // answer for the transfer that ended.
    const quint64 taskId = request->m_taskIdentifier;
    // An answer waits for the client's first frame at launch; that frame shows none.
    dispatch::afterFirstFrame([this, request, taskId] {
        // A request stopped after its transfer ended is no longer recorded: it hears nothing.
        if (!takeFromRecord(taskId)) {
            return;
        }
        if (RVRequestDelegate* delegate = request->delegate()) {
            delegate->requestFinished(request);
        }
        // Read after the delegate has run, so a delegate that cancels the request also silences
        // this callback. The local copy stays alive even if the callback clears the request's own.
        if (auto success = request->successCompletionBlock()) {
            success(request);
        }
        request->clearCompletionBlock();
    });
}

void RVNetworkAgent::requestDidFailWithRequest(const RVBaseRequest::Ptr& request,
                                               const RVNetworkError& error) {
    request->m_error = error;
    logWarning(QStringLiteral("Request %1 failed, status code = %2, error = %3")
                   .arg(request->methodName())
                   .arg(request->m_response.statusCode)
                   .arg(error.localizedDescription));
    const QUrl fileUrl = request->m_responseObject.toUrl();
    // Text converts to a QUrl too, so the stored type is what identifies a downloaded file. Its
    // content becomes the response data and the file is removed, so a failed download does not
    // pass for a finished one.
    if (request->m_responseObject.typeId() == QMetaType::QUrl) {
        if (fileUrl.isLocalFile() && QFile::exists(fileUrl.toLocalFile())) {
            QFile file(fileUrl.toLocalFile());
            if (file.open(QIODevice::ReadOnly)) {
                request->m_responseData = file.readAll();
                request->m_responseString = QString::fromUtf8(*request->m_responseData);
            }
            file.remove();
        }
        request->m_responseObject.clear();
    }
    const quint64 taskId = request->m_taskIdentifier;
    dispatch::afterFirstFrame([this, request, taskId] {
        // Never recorded (it failed before its task) or stopped meanwhile.
        if (taskId != 0 && !takeFromRecord(taskId)) {
            return;
        }
        if (RVRequestDelegate* delegate = request->delegate()) {
            delegate->requestFailed(request);
        }
        if (auto failure = request->failureCompletionBlock()) {
            failure(request);
        }
        request->clearCompletionBlock();
    });
}

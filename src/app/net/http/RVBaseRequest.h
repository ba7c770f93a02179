#pragma once

#include "RVHttpTypes.h"

#include <QJsonValue>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class RVMultipartFormData;
class RVRequestDelegate;

enum class RVRequestMethod { Get = 0, Post = 1, Head = 2, Put = 3, Delete = 4, Patch = 5 };
enum class RVRequestSerializerType { Http = 0, Json = 1 };
enum class RVResponseSerializerType { Http = 0, Json = 1, XmlParser = 2 };

// One HTTP request: what to send, how to read the answer, and who hears of its end. Made with
// create(), configured, then started; the agent keeps it alive until its completion has run on
// the main thread or it is stopped. Configure it before start(); the result fields are written
// by the agent and are meant to be read in the completion.
class RVBaseRequest : public std::enable_shared_from_this<RVBaseRequest> {
public:
    using Ptr = std::shared_ptr<RVBaseRequest>;
    using CompletionBlock = std::function<void(const Ptr&)>;
    using ProgressBlock = std::function<void(const RVProgress&)>;
    using BodyBlock = std::function<void(RVMultipartFormData&)>;
    // Turns the read answer into what the completion wants, on the layer's thread: an answer
    // may be megabytes, and the window's thread only takes the result.
    using ConversionBlock = std::function<QVariant(const RVBaseRequest&)>;
    // Whether the request may go to an address; asked on the layer's thread.
    using AddressRule = std::function<bool(const QUrl& address)>;

    // The defaults, with the two switches copied from the shared configuration now.
    [[nodiscard]] static Ptr create();

    void start();
    void startWithCompletionBlockWithSuccess(CompletionBlock success, CompletionBlock failure);
    // No completion and no delegate operation follows a stop.
    void stop();
    void setCompletionBlockWithSuccess(CompletionBlock success, CompletionBlock failure);
    void clearCompletionBlock();

    // Configuration.
    [[nodiscard]] bool isSignatureVerification() const { return m_isSignatureVerification; }
    void setIsSignatureVerification(bool on) { m_isSignatureVerification = on; }
    [[nodiscard]] bool isUrlArgumentsFilterEnabel() const { return m_isUrlArgumentsFilterEnabel; }
    void setIsUrlArgumentsFilterEnabel(bool on) { m_isUrlArgumentsFilterEnabel = on; }
    [[nodiscard]] bool allowsCellularAccess() const { return m_allowsCellularAccess; }
    void setAllowsCellularAccess(bool on) { m_allowsCellularAccess = on; }
    [[nodiscard]] const std::optional<RVURLRequest>& customRequest() const { return m_customRequest; }
    void setCustomRequest(std::optional<RVURLRequest> request) { m_customRequest = std::move(request); }
    [[nodiscard]] const QString& baseUrl() const { return m_baseUrl; }
    void setBaseUrl(const QString& url) { m_baseUrl = url; }
    [[nodiscard]] RVRequestMethod requestType() const { return m_requestType; }
    void setRequestType(RVRequestMethod type) { m_requestType = type; }
    [[nodiscard]] const QString& methodName() const { return m_methodName; }
    void setMethodName(const QString& name) { m_methodName = name; }
    [[nodiscard]] const std::optional<QVariantMap>& requestArgument() const { return m_requestArgument; }
    void setRequestArgument(std::optional<QVariantMap> argument) { m_requestArgument = std::move(argument); }
    [[nodiscard]] double requestTimeoutInterval() const { return m_requestTimeoutInterval; }
    void setRequestTimeoutInterval(double seconds) { m_requestTimeoutInterval = seconds; }
    // -4 low, 0 default, 4 high.
    [[nodiscard]] int requestPriority() const { return m_requestPriority; }
    void setRequestPriority(int priority) { m_requestPriority = priority; }
    [[nodiscard]] RVRequestSerializerType requestSerializerType() const { return m_requestSerializerType; }
    void setRequestSerializerType(RVRequestSerializerType type) { m_requestSerializerType = type; }
    [[nodiscard]] RVResponseSerializerType responseSerializerType() const { return m_responseSerializerType; }
    void setResponseSerializerType(RVResponseSerializerType type) { m_responseSerializerType = type; }
    [[nodiscard]] const BodyBlock& constructingBodyBlock() const { return m_constructingBodyBlock; }
    void setConstructingBodyBlock(BodyBlock block) { m_constructingBodyBlock = std::move(block); }
    // Makes a GET request a resumable download to this file path or existing folder.
    [[nodiscard]] const QString& resumableDownloadPath() const { return m_resumableDownloadPath; }
    void setResumableDownloadPath(const QString& path) { m_resumableDownloadPath = path; }
    // A download stops, and what it wrote goes, once it passes this many bytes (or states more);
    // unset, the layer's bound for a download.
    [[nodiscard]] const std::optional<qint64>& maxDownloadBytes() const { return m_maxDownloadBytes; }
    void setMaxDownloadBytes(std::optional<qint64> bytes) { m_maxDownloadBytes = bytes; }
    // Where the request may go: its own address and that of every redirect it would follow are
    // held to the rule, and one refused ends it with RVNetworkErrorAddressOutOfReach before
    // anything is asked there. Unset, any web address.
    [[nodiscard]] const AddressRule& allowedAddress() const { return m_allowedAddress; }
    void setAllowedAddress(AddressRule rule) { m_allowedAddress = std::move(rule); }
    // Progress blocks run on the layer's thread, not the main thread.
    [[nodiscard]] const ProgressBlock& downloadProgressBlock() const { return m_downloadProgressBlock; }
    void setDownloadProgressBlock(ProgressBlock block) { m_downloadProgressBlock = std::move(block); }
    [[nodiscard]] const ProgressBlock& uploadProgressBlock() const { return m_uploadProgressBlock; }
    void setUploadProgressBlock(ProgressBlock block) { m_uploadProgressBlock = std::move(block); }
    // Runs once the answer is read and its serializer has taken it, unless the request failed;
    // its result is convertedResponse().
    [[nodiscard]] const ConversionBlock& responseConversionBlock() const { return m_responseConversionBlock; }
    void setResponseConversionBlock(ConversionBlock block) { m_responseConversionBlock = std::move(block); }

    // Non-owning; the owner clears it (stop() does).
    [[nodiscard]] RVRequestDelegate* delegate() const;
    void setDelegate(RVRequestDelegate* delegate);
    [[nodiscard]] CompletionBlock successCompletionBlock() const;
    [[nodiscard]] CompletionBlock failureCompletionBlock() const;

    // Results.
    // The identifier of the task once started, 0 before.
    [[nodiscard]] quint64 taskIdentifier() const { return m_taskIdentifier; }
    // The task priority set from requestPriority (0.0 low, 1.0 high); empty for the default.
    [[nodiscard]] std::optional<double> taskPriority() const { return m_taskPriority; }
    [[nodiscard]] const RVHttpResponse& response() const { return m_response; }
    [[nodiscard]] const std::optional<QByteArray>& responseData() const { return m_responseData; }
    [[nodiscard]] const QJsonValue& responseJSONObject() const { return m_responseJSONObject; }
    // The serializer's result: the bytes, the parsed JSON (QJsonValue), the checked XML bytes,
    // or the file URL (QUrl) of a finished download.
    [[nodiscard]] const QVariant& responseObject() const { return m_responseObject; }
    [[nodiscard]] const QString& responseString() const { return m_responseString; }
    [[nodiscard]] const QVariant& convertedResponse() const { return m_convertedResponse; }
    [[nodiscard]] const std::optional<RVNetworkError>& error() const { return m_error; }

private:
    friend class RVNetworkAgent;
    RVBaseRequest();

    bool m_isSignatureVerification = false;
    bool m_isUrlArgumentsFilterEnabel = false;
    bool m_allowsCellularAccess = true;
    std::optional<RVURLRequest> m_customRequest;
    QString m_baseUrl;
    RVRequestMethod m_requestType = RVRequestMethod::Get;
    QString m_methodName;
    std::optional<QVariantMap> m_requestArgument;
    double m_requestTimeoutInterval = 20.0;
    int m_requestPriority = 0;
    RVRequestSerializerType m_requestSerializerType = RVRequestSerializerType::Http;
    RVResponseSerializerType m_responseSerializerType = RVResponseSerializerType::Http;
    BodyBlock m_constructingBodyBlock;
    QString m_resumableDownloadPath;
    std::optional<qint64> m_maxDownloadBytes;
    AddressRule m_allowedAddress;
    ProgressBlock m_downloadProgressBlock;
    ProgressBlock m_uploadProgressBlock;
    ConversionBlock m_responseConversionBlock;

    mutable std::mutex m_callbackMutex; // guards the delegate and both completion blocks
    RVRequestDelegate* m_delegate = nullptr;
    CompletionBlock m_successCompletionBlock;
    CompletionBlock m_failureCompletionBlock;

    quint64 m_taskIdentifier = 0;
    std::optional<double> m_taskPriority;
    RVHttpResponse m_response;
    std::optional<QByteArray> m_responseData;
    QJsonValue m_responseJSONObject;
    QVariant m_responseObject;
    QString m_responseString;
    QVariant m_convertedResponse;
    std::optional<RVNetworkError> m_error;
};

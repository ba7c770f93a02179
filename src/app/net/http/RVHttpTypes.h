#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <optional>

// Plain records that travel between the HTTP request layer and its callers.

using RVHttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// Why a request failed: a transport failure, a body its serializer refused, or (downloads) a
// status outside 2xx.
struct RVNetworkError {
    QString domain;
    int code = 0;
    QString localizedDescription;
};

inline const QString RVNetworkErrorDomainTransport = QStringLiteral("RVNetworkErrorDomainTransport");
inline const QString RVNetworkErrorDomainSerialization = QStringLiteral("RVNetworkErrorDomainSerialization");
inline const QString RVNetworkErrorDomainHttpStatus = QStringLiteral("RVNetworkErrorDomainHttpStatus");
inline const QString RVNetworkErrorDomainRequest = QStringLiteral("RVNetworkErrorDomainRequest");

// Codes of RVNetworkErrorDomainRequest. An address that is not a web address (empty, a local
// path, another scheme): nothing was asked of it.
inline constexpr int RVNetworkErrorInvalidAddress = -1000;
// For the downloads the layer stops itself.
inline constexpr int RVNetworkErrorFileWriteFailed = -3000;
// Larger than its bound (the size the caller expects, or the largest file the host takes).
inline constexpr int RVNetworkErrorDownloadTooLarge = -3001;
// Moved too little for too long.
inline constexpr int RVNetworkErrorDownloadStalled = -3002;
// Sent round too many redirects, or by one to somewhere other than http(s).
inline constexpr int RVNetworkErrorDownloadRedirectRefused = -3003;
// Its address, or a redirect's, is not one the request may reach (RVBaseRequest::allowedAddress):
// nothing was asked there.
inline constexpr int RVNetworkErrorAddressOutOfReach = -3004;

// A download the layer stopped for what its answer did (past its bound, stalled, redirected where
// it cannot follow), as against one that failed on its way: the same answer would stop it again.
[[nodiscard]] inline bool isStoppedDownload(const std::optional<RVNetworkError>& error) {
    return error && error->domain == RVNetworkErrorDomainRequest &&
           (error->code == RVNetworkErrorDownloadTooLarge || error->code == RVNetworkErrorDownloadStalled ||
            error->code == RVNetworkErrorDownloadRedirectRefused);
}

[[nodiscard]] inline bool isAddressOutOfReach(const std::optional<RVNetworkError>& error) {
    return error && error->domain == RVNetworkErrorDomainRequest &&
           error->code == RVNetworkErrorAddressOutOfReach;
}

// Byte counts of a transfer. A total of -1 means the size is not known.
struct RVProgress {
    qint64 completedUnitCount = 0;
    qint64 totalUnitCount = -1;
    [[nodiscard]] double fractionCompleted() const {
        return totalUnitCount > 0 ? double(completedUnitCount) / double(totalUnitCount) : 0.0;
    }
};

// What the server answered, as far as it came.
struct RVHttpResponse {
    int statusCode = 0;
    QUrl url;
    RVHttpHeaders headerFields;
    [[nodiscard]] QByteArray headerValue(const QByteArray& name) const {
        for (const auto& [key, value] : headerFields) {
            if (key.compare(name, Qt::CaseInsensitive) == 0) {
                return value;
            }
        }
        return {};
    }
};

// A request built by the caller; only its completion fields of the request object matter then.
struct RVURLRequest {
    QUrl url;
    QByteArray httpMethod = "GET";
    QByteArray httpBody;
    RVHttpHeaders headerFields;
    double timeoutInterval = 60.0;
};

#pragma once

#include "RVBaseRequest.h"

#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <map>
#include <memory>
#include <mutex>
#include <optional>

class RVHttpSession;
struct RVHttpTaskResult;
struct RVHttpTaskSpec;

// Turns requests into transfers of its session, keeps the running ones in a record table keyed
// by task identifier, interprets each result on the session's thread and delivers completions
// on the main thread. Requests may be started and stopped from any thread.
class RVNetworkAgent {
public:
    static RVNetworkAgent& sharedAgent();

    void addRequest(const RVBaseRequest::Ptr& request);
    void cancelRequest(const RVBaseRequest::Ptr& request);
    void cancelAllRequests();

    // Steps of starting a request.
    [[nodiscard]] QString buildRequestUrl(const RVBaseRequest& request) const;
    [[nodiscard]] std::optional<QVariantMap> buildRequestArgument(const RVBaseRequest& request) const;

    // Incomplete downloads: the folder (made on demand; empty when it cannot be made) and the
    // resume data file of one download path.
    [[nodiscard]] QString incompleteDownloadTempCacheFolder();
    [[nodiscard]] QString incompleteDownloadTempPathForDownloadPath(const QString& downloadPath);

    [[nodiscard]] int recordedRequestCount() const;

private:
    RVNetworkAgent();

    std::optional<RVNetworkError> sessionTaskForRequest(const RVBaseRequest& request, RVHttpTaskSpec& spec);
    void handleRequestResult(quint64 taskId, RVHttpTaskResult result);
    void requestDidSucceedWithRequest(const RVBaseRequest::Ptr& request);
    void requestDidFailWithRequest(const RVBaseRequest::Ptr& request, const RVNetworkError& error);
    RVBaseRequest::Ptr takeFromRecord(quint64 taskId);
    [[nodiscard]] RVBaseRequest::Ptr lookUp(quint64 taskId) const;

    std::unique_ptr<RVHttpSession> m_session;
    mutable std::mutex m_lock; // guards m_requestsRecord, m_nextTaskId and the order of session posts
    std::map<quint64, RVBaseRequest::Ptr> m_requestsRecord;
    quint64 m_nextTaskId = 1;
};

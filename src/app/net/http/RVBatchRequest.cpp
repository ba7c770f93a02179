/*
 * Starts the members together with the batch as their delegate and waits for their reports.
 * Finishes are counted until the last one, while a single failure ends the batch at once; both
 * paths meet in finish(). The agent keeps a reference from start() until finish() or stop(), so a
 * caller need not hold the batch while it runs.
 */
#include "RVBatchRequest.h"

#include "RVBatchRequestAgent.h"
#include "RVBatchRequestDelegate.h"

#include "Log.h"

RVBatchRequest::Ptr RVBatchRequest::create(const std::vector<RVBaseRequest::Ptr>& requestArray) {
    for (const auto& request : requestArray) {
        if (!request) {
            logError(QStringLiteral("参数错误，必须保证类型为RVBaseRequest"));
            return nullptr;
        }
    }
    return Ptr(new RVBatchRequest(requestArray));
}

RVBatchRequest::RVBatchRequest(std::vector<RVBaseRequest::Ptr> requestArray)
    : m_requestArray(std::move(requestArray)) {}

// Calls clearRequest() rather than stop(), because shared_from_this() throws once the last owner
// has gone.
RVBatchRequest::~RVBatchRequest() {
    clearRequest();
}

void RVBatchRequest::start() {
    if (m_finishedCount > 0) {
        logWarning(QStringLiteral("请求错误！ Batch request has already started."));
        return;
    }
    m_failedRequest.reset();
    // Registered before the members start, so one that reports from inside its start() finds the
    // batch already held.
    RVBatchRequestAgent::sharedAgent().addBatchRequest(shared_from_this());
    for (const auto& request : m_requestArray) {
        request->setDelegate(this);
        request->clearCompletionBlock();
        request->start();
    }
}

void RVBatchRequest::stop() {
    // Cleared first, so nothing a member reports while being stopped reaches the delegate.
    m_delegate = nullptr;
    const Ptr self = shared_from_this();
    clearRequest();
    RVBatchRequestAgent::sharedAgent().removeBatchRequest(self);
}

void RVBatchRequest::startWithCompletionBlockWithSuccess(CompletionBlock success, CompletionBlock failure) {
    setCompletionBlockWithSuccess(std::move(success), std::move(failure));
    start();
}

void RVBatchRequest::setCompletionBlockWithSuccess(CompletionBlock success, CompletionBlock failure) {
    m_successCompletionBlock = std::move(success);
    m_failureCompletionBlock = std::move(failure);
}

void RVBatchRequest::clearCompletionBlock() {
    m_successCompletionBlock = nullptr;
    m_failureCompletionBlock = nullptr;
}

void RVBatchRequest::clearRequest() {
    for (const auto& request : m_requestArray) {
        request->stop();
    }
    clearCompletionBlock();
}

void RVBatchRequest::requestFinished(const RVBaseRequest::Ptr& request) {
    (void)request;
    // With three members the first two reports give 1 and 2 and return; the third gives 3 and
    // finishes the batch.
    ++m_finishedCount;
    if (m_finishedCount < int(m_requestArray.size())) {
        return;
    }
    finish(true);
}

void RVBatchRequest::requestFailed(const RVBaseRequest::Ptr& request) {
    // Stored before finish(), so the delegate and the failure block can read failedRequest().
    m_failedRequest = request;
    for (const auto& member : m_requestArray) {
        member->stop();
    }
    finish(false);
}

void RVBatchRequest::finish(bool success) {
    // The agent may hold the last reference; keep the batch alive until this returns.
    const Ptr self = shared_from_this();
    if (m_delegate) {
        if (success) {
            m_delegate->batchRequestFinished(self);
        } else {
            m_delegate->batchRequestFailed(self);
        }
    }
    // Copied, so the block may clear or replace the batch's blocks while it runs. It is picked
    // after the delegate call, so changes made there count.
    const CompletionBlock block = success ? m_successCompletionBlock : m_failureCompletionBlock;
    if (block) {
        block(self);
    }
    clearCompletionBlock();
    RVBatchRequestAgent::sharedAgent().removeBatchRequest(self);
}

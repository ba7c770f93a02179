#pragma once

#include "RVBaseRequest.h"
#include "RVRequestDelegate.h"

#include <functional>
#include <memory>
#include <vector>

class RVBatchRequestDelegate;

// Runs its requests at once as one unit: it succeeds when every member has finished and fails at
// the first failure, stopping the others. Members report on the main thread, so the unit's
// state is touched only there.
class RVBatchRequest : public RVRequestDelegate, public std::enable_shared_from_this<RVBatchRequest> {
public:
    using Ptr = std::shared_ptr<RVBatchRequest>;
    using CompletionBlock = std::function<void(const Ptr&)>;

    // Null (and a log line) when a member is missing.
    [[nodiscard]] static Ptr create(const std::vector<RVBaseRequest::Ptr>& requestArray);
    ~RVBatchRequest() override;

    void start();
    void stop();
    void startWithCompletionBlockWithSuccess(CompletionBlock success, CompletionBlock failure);
    void setCompletionBlockWithSuccess(CompletionBlock success, CompletionBlock failure);
    void clearCompletionBlock();
    // Stops every member and clears the blocks.
    void clearRequest();

    void requestFinished(const RVBaseRequest::Ptr& request) override;
    void requestFailed(const RVBaseRequest::Ptr& request) override;

    [[nodiscard]] const std::vector<RVBaseRequest::Ptr>& requestArray() const { return m_requestArray; }
    [[nodiscard]] RVBatchRequestDelegate* delegate() const { return m_delegate; }
    void setDelegate(RVBatchRequestDelegate* delegate) { m_delegate = delegate; }
    [[nodiscard]] int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    [[nodiscard]] const RVBaseRequest::Ptr& failedRequest() const { return m_failedRequest; }
    [[nodiscard]] int finishedCount() const { return m_finishedCount; }

private:
    explicit RVBatchRequest(std::vector<RVBaseRequest::Ptr> requestArray);
    void finish(bool success);

    std::vector<RVBaseRequest::Ptr> m_requestArray;
    RVBatchRequestDelegate* m_delegate = nullptr;
    CompletionBlock m_successCompletionBlock;
    CompletionBlock m_failureCompletionBlock;
    int m_tag = 0;
    RVBaseRequest::Ptr m_failedRequest;
    int m_finishedCount = 0;
};

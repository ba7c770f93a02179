#pragma once

#include <memory>

class RVBatchRequest;

// Told of the end of a batch, on the main thread. Both operations are optional.
class RVBatchRequestDelegate {
public:
    virtual ~RVBatchRequestDelegate() = default;
    virtual void batchRequestFinished(const std::shared_ptr<RVBatchRequest>& batch) { (void)batch; }
    virtual void batchRequestFailed(const std::shared_ptr<RVBatchRequest>& batch) { (void)batch; }
};

#pragma once

#include <memory>

class RVBaseRequest;

// Told of the end of a request, on the main thread. Both operations are optional.
class RVRequestDelegate {
public:
    virtual ~RVRequestDelegate() = default;
    virtual void requestFinished(const std::shared_ptr<RVBaseRequest>& request) { (void)request; }
    virtual void requestFailed(const std::shared_ptr<RVBaseRequest>& request) { (void)request; }
};

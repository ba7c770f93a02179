#pragma once

#include <memory>

class RVBaseRequest;
class RVChainRequest;

// Told of the end of a chain, on the main thread. Both operations are optional.
class RVChainRequestDelegate {
public:
    virtual ~RVChainRequestDelegate() = default;
    virtual void chainRequestFinished(const std::shared_ptr<RVChainRequest>& chain) { (void)chain; }
    virtual void chainRequestFailed(const std::shared_ptr<RVChainRequest>& chain,
                                    const std::shared_ptr<RVBaseRequest>& failedBaseRequest) {
        (void)chain;
        (void)failedBaseRequest;
    }
};

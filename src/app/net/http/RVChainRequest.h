#pragma once

#include "RVBaseRequest.h"
#include "RVRequestDelegate.h"

#include <functional>
#include <memory>
#include <vector>

class RVChainRequestDelegate;

// Runs its requests one after another. After each finished request its callback runs, and may
// add further requests. Members report on the main thread, so the chain is touched only there.
class RVChainRequest : public RVRequestDelegate, public std::enable_shared_from_this<RVChainRequest> {
public:
    using Ptr = std::shared_ptr<RVChainRequest>;
    using Callback = std::function<void(const Ptr& chain, const RVBaseRequest::Ptr& finished)>;

    [[nodiscard]] static Ptr create();

    // A missing callback runs as the empty one.
    void addRequest(const RVBaseRequest::Ptr& request, Callback callback = nullptr);
    void start();
    void stop();
    bool startNextRequest();
    void clearRequest();

    void requestFinished(const RVBaseRequest::Ptr& request) override;
    void requestFailed(const RVBaseRequest::Ptr& request) override;

    [[nodiscard]] RVChainRequestDelegate* delegate() const { return m_delegate; }
    void setDelegate(RVChainRequestDelegate* delegate) { m_delegate = delegate; }
    [[nodiscard]] const std::vector<RVBaseRequest::Ptr>& requestArray() const { return m_requestArray; }
    [[nodiscard]] std::size_t nextRequestIndex() const { return m_nextRequestIndex; }

private:
    RVChainRequest() = default;

    RVChainRequestDelegate* m_delegate = nullptr;
    std::vector<RVBaseRequest::Ptr> m_requestArray;
    std::vector<Callback> m_requestCallbackArray;
    std::size_t m_nextRequestIndex = 0;
};

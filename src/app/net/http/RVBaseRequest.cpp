/*
 * Holds the life cycle of one HTTP request: callbacks are set, start hands the request to the
 * shared agent, and stop takes it back. The delegate and completion blocks share one mutex, so
 * they can be read and replaced from different threads.
 */
#include "RVBaseRequest.h"

#include "RVNetworkAgent.h"
#include "RVNetworkConfig.h"

RVBaseRequest::RVBaseRequest()
    : m_isSignatureVerification(RVNetworkConfig::sharedConfig().isSignatureVerification()),
      m_isUrlArgumentsFilterEnabel(RVNetworkConfig::sharedConfig().isUrlArgumentsFilterEnabel()) {}

RVBaseRequest::Ptr RVBaseRequest::create() {
    // start and stop call shared_from_this, which needs a shared_ptr owner; the private
    // constructor makes this the way to get one, and also rules out make_shared.
    return Ptr(new RVBaseRequest());
}

void RVBaseRequest::start() {
    RVNetworkAgent::sharedAgent().addRequest(shared_from_this());
}

void RVBaseRequest::startWithCompletionBlockWithSuccess(CompletionBlock success, CompletionBlock failure) {
    setCompletionBlockWithSuccess(std::move(success), std::move(failure));
    start();
}

void RVBaseRequest::stop() {
    // The delegate goes first, so the agent finds none while it cancels.
    setDelegate(nullptr);
    RVNetworkAgent::sharedAgent().cancelRequest(shared_from_this());
}

void RVBaseRequest::setCompletionBlockWithSuccess(CompletionBlock success, CompletionBlock failure) {
    std::lock_guard lock(m_callbackMutex);
    m_successCompletionBlock = std::move(success);
    m_failureCompletionBlock = std::move(failure);
}

void RVBaseRequest::clearCompletionBlock() {
    CompletionBlock success;
    CompletionBlock failure;
    {
        // The blocks may hold the last reference to their owner: release them outside the lock.
        std::lock_guard lock(m_callbackMutex);
        success.swap(m_successCompletionBlock);
        failure.swap(m_failureCompletionBlock);
    }
}

RVRequestDelegate* RVBaseRequest::delegate() const {
    std::lock_guard lock(m_callbackMutex);
    return m_delegate;
}

void RVBaseRequest::setDelegate(RVRequestDelegate* delegate) {
    std::lock_guard lock(m_callbackMutex);
    m_delegate = delegate;
}

RVBaseRequest::CompletionBlock RVBaseRequest::successCompletionBlock() const {
    // Returns a copy, so the caller can run the block without holding the lock, even if it is
    // cleared meanwhile.
    std::lock_guard lock(m_callbackMutex);
    return m_successCompletionBlock;
}

RVBaseRequest::CompletionBlock RVBaseRequest::failureCompletionBlock() const {
    std::lock_guard lock(m_callbackMutex);
    return m_failureCompletionBlock;
}

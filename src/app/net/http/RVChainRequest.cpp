/*
 * Runs requests in sequence: start() launches the first, and each requestFinished() runs that
 * request's callback and then launches the next. m_nextRequestIndex drives this, standing one past
 * the request last started. The chain ends when no request is left, at the first failure or on
 * stop(), and then leaves the agent.
 */
#include "RVChainRequest.h"

#include "RVChainRequestAgent.h"
#include "RVChainRequestDelegate.h"

#include "Log.h"

RVChainRequest::Ptr RVChainRequest::create() {
    return Ptr(new RVChainRequest());
}

void RVChainRequest::addRequest(const RVBaseRequest::Ptr& request, Callback callback) {
    if (!request) {
        return;
    }
    m_requestArray.push_back(request);
    m_requestCallbackArray.push_back(callback ? std::move(callback)
                                              : Callback([](const Ptr&, const RVBaseRequest::Ptr&) {}));
}

void RVChainRequest::start() {
    // The index is never set back, so a chain runs only once, even after stop().
    if (m_nextRequestIndex > 0) {
        logWarning(QStringLiteral("Error! Chain request has already started."));
        return;
    }
    if (m_requestArray.empty()) {
        logWarning(QStringLiteral("Error! Chain request array is empty."));
        return;
    }
    startNextRequest();
    RVChainRequestAgent::sharedAgent().addChainRequest(shared_from_this());
}

void RVChainRequest::stop() {
    const Ptr self = shared_from_this();
    clearRequest();
    RVChainRequestAgent::sharedAgent().removeChainRequest(self);
}

bool RVChainRequest::startNextRequest() {
    if (m_nextRequestIndex >= m_requestArray.size()) {
        return false;
    }
    const RVBaseRequest::Ptr request = m_requestArray[m_nextRequestIndex];
    // Advanced before start(), so a report from inside that call already finds the right index.
    ++m_nextRequestIndex;
    request->setDelegate(this);
    request->clearCompletionBlock();
    request->start();
    return true;
}

void RVChainRequest::clearRequest() {
    // Only the request last started can be running. The test for 0 comes first because the index
    // is unsigned and 0 - 1 would wrap.
    if (m_nextRequestIndex > 0 && m_nextRequestIndex - 1 < m_requestArray.size()) {
        m_requestArray[m_nextRequestIndex - 1]->stop();
    }
    m_requestArray.clear();
    m_requestCallbackArray.clear();
}

void RVChainRequest::requestFinished(const RVBaseRequest::Ptr& request) {
    // The agent may hold the last reference; keep the chain alive until this returns.
    const Ptr self = shared_from_this();
    const std::size_t index = m_nextRequestIndex - 1;
    if (index < m_requestCallbackArray.size()) {
        // Copied because the callback may call addRequest(), whose push_back can move the array's
        // elements while it runs.
        const Callback callback = m_requestCallbackArray[index];
        callback(self, request);
    }
    // Checked after the callback: if the last of two adds a third, index 2 is below size 3 and the
    // chain goes on.
    if (!startNextRequest()) {
        if (m_delegate) {
            m_delegate->chainRequestFinished(self);
        }
        // Unregistered whatever the delegate does, so an ended chain never lingers.
        RVChainRequestAgent::sharedAgent().removeChainRequest(self);
    }
}

// No callback runs and no later request starts after a failure.
void RVChainRequest::requestFailed(const RVBaseRequest::Ptr& request) {
    const Ptr self = shared_from_this();
    if (m_delegate) {
        m_delegate->chainRequestFailed(self, request);
    }
    RVChainRequestAgent::sharedAgent().removeChainRequest(self);
}

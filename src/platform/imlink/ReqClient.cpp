/*
 * Thin front for the process-wide link, which holds the delegate and all request state.
 */
#include "ReqClient.h"

#include "LinkConnection.h"

ReqClient::ReqClient() = default;

ReqClient::~ReqClient() {
    // Waits for a reply callback running on the link thread, since the link holds its delegate
    // lock throughout.
    LinkConnection::shared().setReqDelegate(nullptr);
}

void ReqClient::setDelegate(ReqClientDelegate* delegate) {
    LinkConnection::shared().setReqDelegate(delegate);
}

void ReqClient::requestWithId(int reqId, const QString& cmd, const QString& data, bool readOnly) {
    LinkConnection::shared().request(reqId, cmd, data, readOnly);
}

void ReqClient::cancel(int reqId) {
    LinkConnection::shared().cancel(reqId);
}

void ReqClient::keepAlive() {
    LinkConnection::shared().keepAlive();
}
